/*
 * Sends each download that the web context starts into the user's download folder, under a path
 * reserved through namer_, and releases that path when the download finishes. attach hooks the
 * context, and on_started hooks each new download with the same Downloads pointer. The reserved
 * path is stored on the download object itself, so on_finished releases exactly what
 * on_decide_destination reserved.
 */
#include "gtk_parts.hpp"

namespace app_lib::gtk {

// namer_ checks against the real filesystem whether a candidate path already exists.
Downloads::Downloads()
    : namer_([](const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS) != FALSE; }) {}

void Downloads::attach(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_started), this);
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), data);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  // When no download folder is configured, the home folder's Downloads is used instead.
  const std::string folder = special ? special : fallback;
  g_free(fallback);
  g_mkdir_with_parents(folder.c_str(), 0755);
  const std::string path = self->namer_.reserve(folder, suggested ? suggested : "");
  // The copy lives and is freed with the download object.
  g_object_set_data_full(G_OBJECT(download), "plotch-path", g_strdup(path.c_str()), g_free);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, path.c_str());
  // TRUE tells WebKit the destination has been decided here.
  return TRUE;
}

void Downloads::on_finished(WebKitDownload* download, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  if (const auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "plotch-path"))) {
    self->namer_.release(path);
  }
}

}  // namespace app_lib::gtk
