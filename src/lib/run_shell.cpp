/*
 * Starts the program. It finds a launch file among the arguments, builds the application context
 * on a thread of its own with a larger stack, and then hands both to the platform's run. Each
 * start-up failure writes its reason to standard error and answers exit status 101.
 */
#include "run_shell.hpp"

#include <pthread.h>

#include <cstring>
#include <iostream>

#include "launch_file.hpp"
#include "platform.hpp"

namespace app_lib {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct ContextJob {
  const AssetTable* assets;
  AppContext* out;
  bool failed = false;
};

// Runs on the new thread. An exception cannot cross pthread_join, so any exception is turned into
// the failed flag instead.
void* context_thread_main(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    *job->out = build_app_context(*job->assets);
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

}  // namespace

int build_context_on_thread(const AssetTable& assets, AppContext& out) {
  ContextJob job{&assets, &out};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int err = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread{};
  if (err == 0) err = pthread_create(&thread, &attr, context_thread_main, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(err) << std::endl;
    return 101;
  }
  pthread_setname_np(thread, "app-context");
  // Joining before reading job.failed orders the thread's writes to job and out before that read.
  pthread_join(thread, nullptr);
  if (job.failed) {
    std::cerr << "the generated application context panicked during creation" << std::endl;
    return 101;
  }
  return 0;
}

int run_shell(std::vector<std::string> args) {
  std::optional<std::string> launch_path = find_launch_file(args);
  AppContext context;
  if (const int status = build_context_on_thread(embedded_assets(), context); status != 0) return status;
  std::string error;
  const int status = run_platform(context, args, std::move(launch_path), error);
  if (!error.empty()) {
    std::cerr << "error while running Quarn Plotch application: " << error << std::endl;
    return 101;
  }
  return status;
}

}  // namespace app_lib
