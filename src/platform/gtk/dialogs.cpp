/*
 * Runs the GTK file choosers, message boxes and two-button questions, and calls each caller's
 * callback once its box answers. Each open box sits in open_ with its finishing step. Its response
 * signal reaches finish, which removes the entry and disconnects before running the step, so a box
 * finishes at most once, whether the user answers or close_all cancels it. Callbacks run inside
 * run_guarded, so an exception is logged instead of reaching the GTK main loop.
 */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>

#include "gtk_parts.hpp"
#include "message_text.hpp"

namespace app_lib::gtk {
namespace {

// "png" as "*.[pP][nN][gG]": the chooser's patterns match case by case.
std::string pattern_for(const std::string& ext) {
  std::string pattern = "*.";
  for (char c : ext) {
    const char lo = static_cast<char>(g_ascii_tolower(c));
    const char up = static_cast<char>(g_ascii_toupper(c));
    // Characters without case, such as digits, go in unchanged: "mp4" gives "*.[mM][pP]4".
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

// The height `text` takes in `view` at this width, up to `most`. A text this
// long fills any box a screen has room for, and is not measured.
int text_height(GtkWidget* view, const std::string& text, int width, int most) {
  constexpr std::size_t kAlwaysFills = 16 * 1024;
  if (text.size() >= kAlwaysFills) return most;
  PangoLayout* layout = gtk_widget_create_pango_layout(view, text.c_str());
  // Pango widths are in Pango units, hence the scale; the wrap mode matches the text view's, so
  // the measured height agrees with what is shown.
  pango_layout_set_width(layout, width * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return std::min(h, most);
}

}  // namespace

// Catches everything `run` throws and prints it with the label `where`, so a failing callback
// never escapes into the GTK main loop.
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
    // For saving, the chooser asks before overwriting. An absolute default path sets both folder
    // and name: "/tmp/plot.png" opens /tmp with "plot.png" filled in.
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    if (!options.default_path.empty()) {
      const std::filesystem::path p(options.default_path);
      if (p.is_absolute() && p.has_parent_path()) gtk_file_chooser_set_current_folder(fc, p.parent_path().c_str());
      gtk_file_chooser_set_current_name(fc, p.filename().c_str());
    }
  }
  // The finishing step destroys and unrefs the chooser before calling `done`, with nullopt on
  // cancel or when no file name comes back.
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
  // `this` is the signal's user data, so the Dialogs must outlive every box it has open.
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), this);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// The text scrolls inside a box that stays on the screen, whatever its length.
void Dialogs::message(GtkWindow* parent, const std::string& title, const std::string& text, std::function<void()> done) {
  // Created without text: the built-in labels are hidden, and the text goes into a scrolling text
  // view instead.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* l = labels; l; l = l->next) gtk_widget_hide(GTK_WIDGET(l->data));
  g_list_free(labels);

  // Used only when no monitor is found; otherwise the monitor's work area replaces it.
  GdkRectangle screen{0, 0, 1024, 768};
  GdkDisplay* display = gtk_widget_get_display(dialog);
  GdkMonitor* monitor = parent && gtk_widget_get_window(GTK_WIDGET(parent))
                            ? gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(parent)))
                            : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (monitor) gdk_monitor_get_workarea(monitor, &screen);
  // The text takes at most two thirds of the screen's height, which leaves the
  // title bar, the margins and the button row room on any screen.
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  // A work area 1080 pixels high allows 720 pixels of text, with 80 as the floor. The width is 120
  // less than the screen's, clamped to 160..440, so 1920 gives 440 and 400 gives 280.
  const int max_height = std::max(80, screen.height * 2 / 3);
  const int width = std::clamp(screen.width - 120, 160, 440);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), max_height);
  gtk_widget_set_size_request(scroller, width, -1);

  GtkWidget* view = gtk_text_view_new();
  // The text can be selected with the mouse; the keys stay with the button.
  gtk_widget_set_can_focus(view, FALSE);
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
  GtkCssProvider* look = gtk_css_provider_new();
  gtk_css_provider_load_from_data(look, "textview, textview text { background-color: transparent; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(view), GTK_STYLE_PROVIDER(look),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(look);
  // GtkTextBuffer accepts only valid UTF-8, so malformed bytes are replaced before the text is
  // set.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  const std::string shown = break_long_paragraphs(valid, 1000);
  g_free(valid);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), shown.data(), static_cast<gint>(shown.size()));
  // The text view learns its height line by line after the box is up, and a
  // box that grew then would run off the screen: it starts at its full height.
  const int height = text_height(view, shown, width, max_height);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), height);
  // A text that fits needs no scroll bar, nor the room one takes.
  if (height < max_height) gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  gtk_box_pack_start(GTK_BOX(area), scroller, TRUE, TRUE, 0);
  gtk_widget_show_all(scroller);

  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  open_.emplace(G_OBJECT(dialog), [done = std::move(done)](GObject* d, gint) {
    gtk_widget_destroy(GTK_WIDGET(d));
    run_guarded("the message box's answer", done);
  });
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
  gtk_window_present(GTK_WINDOW(dialog));
}

void Dialogs::ask(GtkWindow* parent, const std::string& question, const std::string& detail, const char* first,
                  const char* second, std::function<void(bool second)> done) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
  // The first button answers REJECT and the second ACCEPT, which is also the default. Any response
  // but REJECT gives true, so closing the box counts as the second choice.
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), first, GTK_RESPONSE_REJECT, second, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  open_.emplace(G_OBJECT(dialog), [done = std::move(done)](GObject* d, gint response) {
    gtk_widget_destroy(GTK_WIDGET(d));
    run_guarded("the question's answer", [&] { done(response != GTK_RESPONSE_REJECT); });
  });
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
  gtk_window_present(GTK_WINDOW(dialog));
}

// Closes each visible dialog except file chooser dialogs. Every toplevel is referenced first, so a
// window destroyed by its own response stays valid until the loop has passed it.
void Dialogs::answer_boxes() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) g_object_ref(w->data);
  for (GList* w = windows; w; w = w->next) {
    if (GTK_IS_DIALOG(w->data) && !GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_DELETE_EVENT);
    }
    g_object_unref(w->data);
  }
  g_list_free(windows);
}

// finish erases each entry before running its step, so the loop moves on; a box opened by a step
// in the meantime is cancelled as well.
void Dialogs::close_all() {
  while (!open_.empty()) finish(open_.begin()->first, GTK_RESPONSE_CANCEL);
}

void Dialogs::on_response(GObject* dialog, gint response, gpointer data) {
  static_cast<Dialogs*>(data)->finish(dialog, response);
}

void Dialogs::finish(GObject* dialog, gint response) {
  const auto it = open_.find(dialog);
  // A second response from a box already finished, or from one not opened here, is ignored.
  if (it == open_.end()) return;
  // The step is moved out and erased before it runs, so it may open or finish other boxes while
  // open_ changes.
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
  // The file is read afresh on each call and line number answers_used_ is taken; a missing or
  // empty line answers as a cancel.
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
