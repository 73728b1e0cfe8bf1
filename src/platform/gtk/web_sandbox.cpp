#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "gtk_parts.hpp"

namespace app_lib::gtk {
namespace {

// WebKit confines its web processes with bubblewrap; where bubblewrap is
// missing or the kernel refuses it the namespaces it needs, every web process
// would fail to start.
std::optional<std::string> sandbox_unavailable() {
  gchar* bwrap = g_find_program_in_path("bwrap");
  if (!bwrap) return "bubblewrap (bwrap) is not installed";
  const gchar* argv[] = {bwrap, "--ro-bind", "/", "/", "--unshare-pid", "--unshare-ipc", "--unshare-uts",
                         "--unshare-user-try", "--die-with-parent", "true", nullptr};
  gint status = -1;
  GError* error = nullptr;
  const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                                    nullptr, nullptr, nullptr, nullptr, &status, &error);
  g_free(bwrap);
  std::optional<std::string> why;
  if (!ran) {
    why = std::string("bubblewrap does not start: ") + (error ? error->message : "unknown error");
  } else if (!g_spawn_check_wait_status(status, nullptr)) {
    why = "bubblewrap cannot create its namespaces here";
  }
  if (error) g_error_free(error);
  return why;
}

}  // namespace

struct SandboxProbe::State {
  std::mutex lock;
  std::condition_variable answered;
  bool done = false;
  std::optional<std::string> why;
};

void SandboxProbe::start() {
  if (state_) return;
  state_ = std::make_shared<State>();
  // Detached: a later launch that only hands over ends without waiting, and
  // bubblewrap dies with it.
  std::thread([state = state_] {
    auto why = sandbox_unavailable();
    const std::lock_guard<std::mutex> hold(state->lock);
    state->why = std::move(why);
    state->done = true;
    state->answered.notify_all();
  }).detach();
}

std::optional<std::string> SandboxProbe::unavailable() {
  start();
  std::unique_lock<std::mutex> hold(state_->lock);
  state_->answered.wait(hold, [&] { return state_->done; });
  return state_->why;
}

bool enable_web_sandbox(WebKitWebContext* context, SandboxProbe& probe) {
  if (const auto why = probe.unavailable()) {
    std::fprintf(stderr, "Quarn Plotch: running the web page without its sandbox: %s\n", why->c_str());
    return false;
  }
  // The page reads nothing from disk itself: its files come through the asset
  // scheme and documents through the shell, so no folder is added.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  return true;
}

}  // namespace app_lib::gtk
