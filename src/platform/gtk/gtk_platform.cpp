// The application's life: start-up, the single instance, signals, shut-down,
// and the seam's services that need no window of their own.
#include "gtk_platform.hpp"

#include <glib-unix.h>

#include <csignal>
#include <memory>

namespace app_lib {
namespace gtk {
namespace {

struct MainTask {
  std::function<void()> run;
};

gboolean run_main_task(gpointer data) {
  std::unique_ptr<MainTask> task(static_cast<MainTask*>(data));
  run_guarded("a task on the main thread", task->run);
  return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_main(std::function<void()> run) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_main_task, new MainTask{std::move(run)}, nullptr);
}

GtkPlatform::GtkPlatform(const AppContext& context, std::vector<std::string> args,
                         std::optional<std::string> launch_path)
    : context_(context),
      args_(std::move(args)),
      shell_(context, *this, std::move(launch_path), make_launch_secret()) {}

int GtkPlatform::run(std::string& error) {
  startup_.mark("shell-started");
  // Answered by the time the window's web context needs it.
  sandbox_probe_.start();
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "cannot open display";
    return 101;
  }
  startup_.mark("gtk-ready");
#ifdef PLOTCH_ALLOW_AUTOMATION
  static constexpr std::string_view kDialogAnswers = "--dialog-answers=";
  for (const std::string& a : args_) {
    automation_ = automation_ || a == "--automation";
    if (a.starts_with(kDialogAnswers)) dialogs_.answer_from(a.substr(kDialogAnswers.size()));
  }
#endif
  app_ = gtk_application_new(context_.config.app_identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
  // Before the name shows on the bus: whoever sees it may already ask us to end.
  g_unix_signal_add(SIGTERM, on_quit_signal, this);
  g_unix_signal_add(SIGINT, on_quit_signal, this);
  // Registered here rather than inside g_application_run, so that a bus name
  // held by another program ends the start-up with our own message and status.
  GError* registration = nullptr;
  if (!g_application_register(G_APPLICATION(app_), nullptr, &registration)) {
    error = std::string("cannot register as the single instance on the session bus: ") +
            (registration ? registration->message : "unknown error");
    if (registration) g_error_free(registration);
    g_object_unref(app_);
    return 101;
  }

  startup_.mark("registered");
  loop_probe_.start();
  std::vector<char*> argv;
  for (std::string& a : args_) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(app_), static_cast<int>(args_.size()), argv.data());
  let_storage_settle();
  g_object_unref(app_);
  return status;
}

// Once the program is ending no dialog opens: each answers as cancelled.
void GtkPlatform::open_dialog(const DialogOptions& options, PathCallback done) {
  if (quit_.quitting()) return post_to_main([done = std::move(done)] { done(std::nullopt); });
  dialogs_.choose(window_, options,
                  options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
                  std::move(done));
}

void GtkPlatform::save_dialog(const DialogOptions& options, PathCallback done) {
  if (quit_.quitting()) return post_to_main([done = std::move(done)] { done(std::nullopt); });
  dialogs_.choose(window_, options, GTK_FILE_CHOOSER_ACTION_SAVE, std::move(done));
}

void GtkPlatform::message_dialog(const std::string& title, const std::string& message, std::function<void()> done) {
  if (quit_.quitting()) return post_to_main(std::move(done));
  dialogs_.message(window_, title, message, std::move(done));
}

void GtkPlatform::run_in_background(std::function<void()> work, std::function<void()> done) {
  pool_.submit([work = std::move(work), done = std::move(done)]() mutable {
    run_guarded("background work", work);
    post_to_main(std::move(done));
  });
}

void GtkPlatform::deliver_event(std::uint64_t handler, const std::string& record_json) {
  if (!view_) return;
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert_value(&dict, "handler", g_variant_new_double(static_cast<double>(handler)));
  g_variant_dict_insert_value(&dict, "record", g_variant_new_string(record_json.c_str()));
  // The record travels as an argument, never as script text.
  webkit_web_view_call_async_javascript_function(
      view_, "window.__plotchShellEvent(handler, JSON.parse(record));", -1, g_variant_dict_end(&dict), nullptr,
      nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer) {
        GError* err = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &err);
        if (value) g_object_unref(value);
        if (err) g_error_free(err);
      },
      nullptr);
}

bool GtkPlatform::focus_main_window() {
  if (!window_) return false;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED)) return true;
  gtk_window_present(window_);
  return true;
}

void GtkPlatform::open_external(const std::string& uri) {
  GError* err = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err) && err) g_error_free(err);
}

gboolean GtkPlatform::on_quit_signal(gpointer data) {
  static_cast<GtkPlatform*>(data)->request_quit();
  return G_SOURCE_CONTINUE;
}

// The page goes away as it does when the window is closed: by a navigation,
// which gives it its pagehide, so the edit still waiting for its autosave is
// written. A page that never lets go is given up after the sequence's bound.
void GtkPlatform::request_quit() {
  switch (quit_.requested(SteadyClock::now(), view_ && page_alive_)) {
    case QuitSequence::Step::End:
      return end_program();
    case QuitSequence::Step::ClosePage:
      // A box GTK runs in a loop of its own (the chooser's "Replace?") is
      // answered the way a click answers it; the rest waits until that loop is over.
      dialogs_.answer_boxes();
      g_timeout_add(20, on_quit_tick, this);
      return;
    case QuitSequence::Step::Nothing:
      return;
  }
}

gboolean GtkPlatform::on_quit_tick(gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  if (!self->window_) return G_SOURCE_REMOVE;
  if (self->quit_.waited(SteadyClock::now()) == QuitSequence::Step::End) {
    self->end_program();
    return G_SOURCE_REMOVE;
  }
  if (self->page_closing_) return G_SOURCE_CONTINUE;
  // Called from inside a box's own loop: nothing it belongs to may go yet.
  if (g_main_depth() > 1) {
    self->dialogs_.answer_boxes();
    return G_SOURCE_CONTINUE;
  }
  self->dialogs_.close_all();
  self->page_closing_ = true;
  self->close_page();
  return G_SOURCE_CONTINUE;
}

// Input the window has already taken may still be on its way to the page, one
// event at a time: two of the page's frames pass before it is sent away.
void GtkPlatform::close_page() {
  static constexpr const char* kSettle =
      "for (let i = 0; i < 2; i++) await new Promise((done) => requestAnimationFrame(() => setTimeout(done)));";
  quit_cancel_ = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(
      view_, kSettle, -1, nullptr, nullptr, nullptr, quit_cancel_,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        GError* err = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &err);
        if (value) g_object_unref(value);
        const bool cancelled = err && g_error_matches(err, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        const bool answered = !err;
        if (err) g_error_free(err);
        if (cancelled) return;
        auto* self = static_cast<GtkPlatform*>(data);
        if (answered && self->view_ && self->page_alive_) {
          webkit_web_view_load_uri(self->view_, "about:blank");
        } else if (self->quit_.page_closed() == QuitSequence::Step::End) {
          // The page has gone with its process (a Ctrl+C reaches the whole group):
          // a navigation now would only start another.
          self->end_program_after_process();
        }
      },
      this);
}

void GtkPlatform::end_program() {
  if (quit_cancel_) {
    g_cancellable_cancel(quit_cancel_);
    g_clear_object(&quit_cancel_);
  }
  if (g_main_depth() <= 1) dialogs_.close_all();
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  g_application_quit(G_APPLICATION(app_));
}

int GtkPlatform::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  if (g_application_command_line_get_is_remote(line)) {
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(line, &argc);
    std::vector<std::string> args(argv, argv + argc);
    g_strfreev(argv);
    const gchar* cwd = g_application_command_line_get_cwd(line);
    run_guarded("a later launch", [&] { self->shell_.on_second_launch(args, cwd ? cwd : ""); });
    return 0;
  }
  if (!self->window_) self->create_main_window();
  return 0;
}

// The web engine commits local storage in batches about half a second after
// a write, in its network process, which ends with ours. Releasing the data
// store and keeping the (now windowless) process a moment longer lets the
// last autosave reach the disk.
void GtkPlatform::let_storage_settle() {
  if (!web_context_) return;
  g_object_unref(web_context_);
  web_context_ = nullptr;
  const gint64 until = g_get_monotonic_time() + 800 * 1000;
  while (g_get_monotonic_time() < until) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    g_usleep(20 * 1000);
  }
}

}  // namespace gtk

int run_platform(const AppContext& context, const std::vector<std::string>& args,
                 std::optional<std::string> launch_path, std::string& error) {
  gtk::GtkPlatform platform(context, args, std::move(launch_path));
  return platform.run(error);
}

}  // namespace app_lib
