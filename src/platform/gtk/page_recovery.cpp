// A web process that ends while the program runs: the editor comes back
// instead of leaving the window a still picture of the dead page.
#include "gtk_platform.hpp"

namespace app_lib::gtk {

void GtkPlatform::on_web_process_ended() {
  page_alive_ = false;
  if (quit_.quitting()) {
    if (quit_.page_closed() == QuitSequence::Step::End) end_program_after_process();
    return;
  }
  if (!view_) return;
  if (recovery_.ended(SteadyClock::now()) == WebProcessRecovery::Step::ReloadAndTell) {
    reload_editor();
    show_reload_notice();
    return;
  }
  dialogs_.ask(window_, "The editor stopped again",
               "It stopped twice within a short time. Reload it to go on, or quit Quarn Plotch.", "_Quit",
               "_Reload", [this](bool reload) {
                 // Closed because the program is ending: nothing more to do.
                 if (quit_.quitting()) return;
                 if (!reload) return request_quit();
                 recovery_.reloaded(SteadyClock::now());
                 reload_editor();
               });
}

// The web engine is still handling its process's end on tasks of its own; a view taken away
// under them crashes it, so the window goes a moment later.
void GtkPlatform::end_program_after_process() {
  g_timeout_add(kAfterProcessEndMs, on_end_after_process, this);
}

gboolean GtkPlatform::on_end_after_process(gpointer data) {
  static_cast<GtkPlatform*>(data)->end_program();
  return G_SOURCE_REMOVE;
}

void GtkPlatform::reload_editor() {
  if (!view_) return;
  page_alive_ = true;
  webkit_web_view_load_uri(view_, editor_url_.c_str());
}

// Said above the page, until the user closes it.
void GtkPlatform::show_reload_notice() {
  if (!page_column_) return;
  if (!notice_) {
    notice_ = gtk_info_bar_new();
    GtkInfoBar* bar = GTK_INFO_BAR(notice_);
    gtk_info_bar_set_message_type(bar, GTK_MESSAGE_WARNING);
    gtk_info_bar_set_show_close_button(bar, TRUE);
    GtkWidget* text =
        gtk_label_new("The editor stopped unexpectedly and has been reopened with your drawing as last saved.");
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), text);
    g_signal_connect(bar, "response", G_CALLBACK(+[](GtkInfoBar* b, gint, gpointer) {
                       gtk_widget_hide(GTK_WIDGET(b));
                     }),
                     nullptr);
    gtk_box_pack_start(page_column_, notice_, FALSE, FALSE, 0);
  }
  gtk_widget_show_all(notice_);
}

}  // namespace app_lib::gtk
