#pragma once
// The GTK and WebKitGTK backend of the platform seam: the application and its
// window "main". Its other concerns live in the parts of gtk_parts.hpp.
#include <optional>
#include <string>
#include <vector>

#include "app_config.hpp"
#include "gtk_parts.hpp"
#include "page_life.hpp"
#include "loop_probe.hpp"
#include "shell.hpp"
#include "startup_report.hpp"
#include "work_pool.hpp"

namespace app_lib::gtk {

class GtkPlatform final : public Platform {
 public:
  static constexpr std::size_t kWorkThreads = 4;

  GtkPlatform(const AppContext& context, std::vector<std::string> args, std::optional<std::string> launch_path);

  // Runs until window "main" closes; fills `error` when the program cannot start.
  int run(std::string& error);

  // Platform
  void open_dialog(const DialogOptions& options, PathCallback done) override;
  void save_dialog(const DialogOptions& options, PathCallback done) override;
  void message_dialog(const std::string& title, const std::string& message, std::function<void()> done) override;
  void run_in_background(std::function<void()> work, std::function<void()> done) override;
  void deliver_event(std::uint64_t handler, const std::string& record_json) override;
  bool focus_main_window() override;
  void open_external(const std::string& uri) override;

 private:
  static gboolean on_quit_signal(gpointer data);
  static gboolean on_quit_tick(gpointer data);
  // Ends the program once the web engine is through with a web process that ended while quitting.
  void end_program_after_process();
  static gboolean on_end_after_process(gpointer data);
  static constexpr guint kAfterProcessEndMs = 200;
  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data);
  static gboolean on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data);
  // Ending the program: a signal or window "main" being closed.
  void request_quit();
  void close_page();
  void end_program();
  void let_storage_settle();

  // main_window.cpp
  WebKitWebContext* make_web_context();
  WebKitUserContentManager* make_page_bridge();
  void create_main_window();
  void on_page_committed();

  // page_recovery.cpp
  void on_web_process_ended();
  void reload_editor();
  void show_reload_notice();

  const AppContext& context_;
  std::vector<std::string> args_;
  Shell shell_;
  Downloads downloads_;
  Dialogs dialogs_;
  SandboxProbe sandbox_probe_;
  StartupReport startup_;
  LoopProbe loop_probe_;
  GtkApplication* app_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  GtkBox* page_column_ = nullptr;  // a notice above the page, the page below it
  GtkWidget* notice_ = nullptr;
  std::string editor_url_;
  bool page_alive_ = false;
  bool page_closing_ = false;
  GCancellable* quit_cancel_ = nullptr;
  QuitSequence quit_;
  WebProcessRecovery recovery_;
  bool automation_ = false;
  // Last, so that it goes first: its threads finish while the shell they answer still stands.
  WorkPool pool_{kWorkThreads};
};

}  // namespace app_lib::gtk
