#pragma once
// The seam between the shell's logic and the windowing platform. The logic in
// src/lib calls only this interface; one backend (GTK and WebKitGTK) lives in
// src/platform/gtk.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app_lib {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct DialogOptions {
  std::string title;
  std::string default_path;  // a file name or a path
  std::vector<FileFilter> filters;
  bool directory = false;
};

using PathCallback = std::function<void(std::optional<std::string>)>;

class Platform {
 public:
  virtual ~Platform() = default;

  // Native dialogs, modal to window "main"; the callback runs on the main thread.
  virtual void open_dialog(const DialogOptions& options, PathCallback done) = 0;
  virtual void save_dialog(const DialogOptions& options, PathCallback done) = 0;
  virtual void message_dialog(const std::string& title, const std::string& message, std::function<void()> done) = 0;

  // Runs `work` on a worker thread, then `done` on the main thread.
  virtual void run_in_background(std::function<void()> work, std::function<void()> done) = 0;

  // Hands an event record (JSON text) to the page's handler with that key.
  virtual void deliver_event(std::uint64_t handler, const std::string& record_json) = 0;

  // Asks window "main" to take the focus; false when there is no such window.
  virtual bool focus_main_window() = 0;

  virtual void open_external(const std::string& uri) = 0;
};

}  // namespace app_lib

namespace app_lib {

struct AppContext;

// Runs the application until window "main" closes. Answers the exit status;
// on a failure to start, fills `error` and answers 101.
int run_platform(const AppContext& context, const std::vector<std::string>& args,
                 std::optional<std::string> launch_path, std::string& error);

}  // namespace app_lib
