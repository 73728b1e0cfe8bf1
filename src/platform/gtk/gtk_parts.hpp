#pragma once
// The parts of the GTK and WebKitGTK backend, one file each: the asset
// scheme, the navigation policy, downloads, native dialogs, the GPU probe,
// the web process sandbox and (in the automation build) WebDriver sessions.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "asset_table.hpp"
#include "platform.hpp"
#include "web_policy.hpp"

namespace app_lib::gtk {

// Runs `run` on the main thread, soon.
void post_to_main(std::function<void()> run);

// Runs a callback that came from the shell's logic inside a C callback, where
// nothing may be thrown.
void run_guarded(const char* where, const std::function<void()>& run);

// Serves the embedded editor under the asset scheme.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

// Frames stay on the embedded files; outward links open in the system's browser.
void apply_navigation_policy(WebKitWebView* view, Platform& platform);

// Page downloads go to the user's download folder under names that never
// overwrite a file.
class Downloads {
 public:
  Downloads();
  void attach(WebKitWebContext* context);

 private:
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer data);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data);
  static void on_finished(WebKitDownload* download, gpointer data);

  DownloadNamer namer_;
};

// Native dialogs, modal to their window. Each one's callback runs exactly
// once: with the user's answer, or as cancelled when `close_all` shuts it.
class Dialogs {
 public:
  using Finish = std::function<void(GObject* dialog, gint response)>;

  void choose(GtkWindow* parent, const DialogOptions& options, GtkFileChooserAction action, PathCallback done);
  void message(GtkWindow* parent, const std::string& title, const std::string& text, std::function<void()> done);
  // A question with two answers; `done` gets true for the second (the default)
  // and for a box closed without an answer, false for the first.
  void ask(GtkWindow* parent, const std::string& question, const std::string& detail, const char* first,
           const char* second, std::function<void(bool second)> done);
  // Answers every box on the screen as its close button would, through its
  // own response, whoever opened it: GTK's chooser runs its "Replace?" in a
  // loop of its own that ends only so. File choosers are left to `close_all`.
  void answer_boxes();
  // Closes every dialog of ours. Never from inside a box's own loop: the
  // chooser it belongs to would go while that loop still uses it.
  void close_all();

#ifdef PLOTCH_ALLOW_AUTOMATION
  // Test runs: dialogs answer these paths in turn (an empty line cancels) instead of asking.
  void answer_from(std::string file) { answers_file_ = std::move(file); }
#endif

 private:
  static void on_response(GObject* dialog, gint response, gpointer data);
  void finish(GObject* dialog, gint response);

  std::map<GObject*, Finish> open_;
#ifdef PLOTCH_ALLOW_AUTOMATION
  bool answer_scripted(PathCallback& done);
  std::string answers_file_;
  std::size_t answers_used_ = 0;
#endif
};

// A GPU this process may draw with: a render node it can open.
bool has_gpu_device();

// Whether bubblewrap can confine the web processes on this machine. Started
// early, it finds out on a thread of its own while the display and the bus
// are set up.
class SandboxProbe {
 public:
  void start();
  // Waits for the answer: nothing when the sandbox can run, else why not.
  std::optional<std::string> unavailable();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Turns the web process sandbox on where the probe found it can start; answers
// whether it is on. Says why on standard error when it cannot be.
bool enable_web_sandbox(WebKitWebContext* context, SandboxProbe& probe);

#ifdef PLOTCH_ALLOW_AUTOMATION
// Lets WebDriver sessions drive `view()`.
void allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> view);
#endif

}  // namespace app_lib::gtk
