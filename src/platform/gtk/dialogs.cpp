#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>

#include "gtk_parts.hpp"

namespace app_lib::gtk {
namespace {

// "png" as "*.[pP][nN][gG]": the chooser's patterns match case by case.
std::string pattern_for(const std::string& ext) {
  std::string pattern = "*.";
  for (char c : ext) {
    const char lo = static_cast<char>(g_ascii_tolower(c));
    const char up = static_cast<char>(g_ascii_toupper(c));
    if (lo == up) {
      pattern += c;
    } else {
      pattern += '[';
      pattern += lo;
      pattern += up;
      pattern += ']';
    }
  }
  return pattern;
}

}  // namespace

void run_guarded(const char* where, const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "Quarn Plotch: %s failed: %s\n", where, fault.what());
  } catch (...) {
    std::fprintf(stderr, "Quarn Plotch: %s failed\n", where);
  }
}

void Dialogs::choose(GtkWindow* parent, const DialogOptions& options, GtkFileChooserAction action, PathCallback done) {
#ifdef PLOTCH_ALLOW_AUTOMATION
  if (answer_scripted(done)) return;
#endif
  const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  const char* title = options.title.empty() ? (save ? "Save" : "Open") : options.title.c_str();
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title, parent, action, save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  for (const FileFilter& f : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) gtk_file_filter_add_pattern(filter, pattern_for(ext).c_str());
    gtk_file_chooser_add_filter(fc, filter);
  }
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    if (!options.default_path.empty()) {
      const std::filesystem::path p(options.default_path);
      if (p.is_absolute() && p.has_parent_path()) gtk_file_chooser_set_current_folder(fc, p.parent_path().c_str());
      gtk_file_chooser_set_current_name(fc, p.filename().c_str());
    }
  }
  open_.emplace(G_OBJECT(chooser), [done = std::move(done)](GObject* dialog, gint response) {
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
      // The file system's own bytes, whatever their encoding.
      gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      if (name) path = name;
      g_free(name);
    }
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
    g_object_unref(dialog);
    run_guarded("the dialog's answer", [&] { done(path); });
  });
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), this);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void Dialogs::message(GtkWindow* parent, const std::string& title, const std::string& text, std::function<void()> done) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  open_.emplace(G_OBJECT(dialog), [done = std::move(done)](GObject* d, gint) {
    gtk_widget_destroy(GTK_WIDGET(d));
    run_guarded("the message box's answer", done);
  });
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
  gtk_widget_show(dialog);
}

void Dialogs::close_all() {
  while (!open_.empty()) finish(open_.begin()->first, GTK_RESPONSE_CANCEL);
}

void Dialogs::on_response(GObject* dialog, gint response, gpointer data) {
  static_cast<Dialogs*>(data)->finish(dialog, response);
}

void Dialogs::finish(GObject* dialog, gint response) {
  const auto it = open_.find(dialog);
  if (it == open_.end()) return;
  const Finish finish_it = std::move(it->second);
  open_.erase(it);
  g_signal_handlers_disconnect_by_data(dialog, this);
  finish_it(dialog, response);
}

#ifdef PLOTCH_ALLOW_AUTOMATION
bool Dialogs::answer_scripted(PathCallback& done) {
  if (answers_file_.empty()) return false;
  std::ifstream in(answers_file_, std::ios::binary);
  std::string line;
  for (std::size_t i = 0; i <= answers_used_; ++i) {
    if (!std::getline(in, line)) line.clear();
  }
  ++answers_used_;
  std::optional<std::string> path;
  if (!line.empty()) path = line;
  // Answered from the main loop, as a real dialog would.
  post_to_main([done = std::move(done), path] { run_guarded("the dialog's answer", [&] { done(path); }); });
  return true;
}
#endif

}  // namespace app_lib::gtk
