// Window "main": its web context, the bridge into the page, and the web view.
#include <nlohmann/json.hpp>

#include "acceleration.hpp"
#include "gtk_platform.hpp"

namespace app_lib {

extern const std::string_view kBridgeScript;

namespace gtk {
namespace {

constexpr const char* kMessageChannel = "plotch";

gboolean on_refuse_drag(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) {
  gdk_drag_status(drag, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

}  // namespace

WebKitWebContext* GtkPlatform::make_web_context() {
  const std::string& id = context_.config.app_identifier;
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  enable_web_sandbox(ctx, sandbox_probe_);
  register_asset_scheme(ctx, *context_.assets);
  downloads_.attach(ctx);
#ifdef PLOTCH_ALLOW_AUTOMATION
  if (automation_) allow_automation(ctx, [this] { return view_; });
#endif
  return ctx;
}

// The bridge script, keyed with this launch's secret, and the channel it posts to.
WebKitUserContentManager* GtkPlatform::make_page_bridge() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageChannel, nullptr);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kMessageChannel).c_str(),
                   G_CALLBACK(on_page_message), this);
  std::string source(kBridgeScript);
  while (!source.empty() && (g_ascii_isspace(source.back()) || source.back() == ';')) source.pop_back();
  source += "(" + nlohmann::json(shell_.secret()).dump() + ");";
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  return content;
}

gboolean GtkPlatform::on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  RequestSource source;
  source.window_label = "main";
  const char* uri = self->view_ ? webkit_web_view_get_uri(self->view_) : nullptr;
  source.local_page = uri && is_local_page(uri);
  std::string body;
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    body = text ? text : "";
    g_free(text);
  }
  webkit_script_message_reply_ref(reply);
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  // The shell answers every request exactly once, a dropped one with an error,
  // so the reply and its context are let go here whatever happens.
  self->shell_.handle_page_message(std::move(body), source, [reply, js](CommandAnswer answer) {
    auto send = [reply, js, answer = std::move(answer)] {
      JSCValue* result = answer.ok ? jsc_value_new_from_json(js, answer.body.c_str()) : nullptr;
      if (result) {
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
      } else if (answer.ok) {
        webkit_script_message_reply_return_error_message(reply, "the shell answered something that is not JSON");
      } else {
        webkit_script_message_reply_return_error_message(reply, answer.body.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    };
    if (g_main_context_is_owner(g_main_context_default())) {
      send();
    } else {
      post_to_main(std::move(send));
    }
  });
  return TRUE;
}

void GtkPlatform::create_main_window() {
  startup_.mark("window-creating");
  const WindowSettings& settings = main_window(context_);
  // Before the web engine opens the storage it would delete if it could not open it.
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), context_.config.app_identifier.c_str(), nullptr);
  shell_.check_scene_store(data_dir);
  g_free(data_dir);
  startup_.mark("store-checked");
  // The page first: its processes start while the window is being built.
  web_context_ = make_web_context();
  startup_.mark("context-made");
  WebKitUserContentManager* content = make_page_bridge();

  WebKitSettings* web_settings = webkit_settings_new();
  // The editor reaches the clipboard only from the user's own copy and paste
  // gestures, which need no extra right.
  webkit_settings_set_javascript_can_access_clipboard(web_settings, FALSE);
  webkit_settings_set_enable_developer_extras(web_settings, FALSE);
  const char* acceleration = g_getenv("PLOTCH_HARDWARE_ACCELERATION");
  if (choose_acceleration(acceleration ? acceleration : "", has_gpu_device()) == Acceleration::Off) {
    webkit_settings_set_hardware_acceleration_policy(web_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
#ifdef PLOTCH_ALLOW_AUTOMATION
  webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, TRUE);
#endif

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                       content, "settings", web_settings, "is-controlled-by-automation",
                                       automation_ ? TRUE : FALSE, nullptr));
  startup_.watch_page(content, view_);
  g_object_unref(content);
  g_object_unref(web_settings);
  apply_navigation_policy(view_, *this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkPlatform*>(data)->on_page_committed();
                   }),
                   this);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                     static_cast<GtkPlatform*>(data)->on_web_process_ended();
                   }),
                   this);
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     static_cast<GtkPlatform*>(data)->request_quit();
                   }),
                   this);
  // The web view's own menu (Back, Reload, ...) would let a click restart the
  // editor; the editor shows its own menu where it has one.
  g_signal_connect(view_, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                         WebKitHitTestResult*, gpointer) { return TRUE; }),
                   nullptr);
  // Drops are the shell's: the page never receives dropped files.
  gtk_drag_dest_unset(GTK_WIDGET(view_));
  g_signal_connect(view_, "drag-motion", G_CALLBACK(on_refuse_drag), nullptr);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(on_refuse_drag), nullptr);

  editor_url_ = std::string(kAssetOrigin) + "/" + settings.url;
  webkit_web_view_load_uri(view_, editor_url_.c_str());
  page_alive_ = true;
  startup_.mark("load-started");

  // Loading the theme (and its dark variant) takes a while; the window needs it only to show.
  GtkSettings* gtk_settings = gtk_settings_get_default();
  if (gtk_settings && settings.theme == "dark") {
    g_object_set(gtk_settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.default_window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                             kIconSize, kIconSize, kIconSize * 4, nullptr, nullptr);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);

  window_ = GTK_WINDOW(gtk_application_window_new(app_));
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_default_size(window_, settings.width, settings.height);
  GdkGeometry hints{};
  hints.min_width = settings.min_width;
  hints.min_height = settings.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (settings.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window_, settings.resizable);
  // A notice shown after a reload goes above the page and pushes it down: laid over it, it
  // would hide the toolbar and take its clicks.
  page_column_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(page_column_, GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(page_column_));
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<GtkPlatform*>(data);
                     self->window_ = nullptr;
                     self->view_ = nullptr;
                     self->page_column_ = nullptr;
                     self->notice_ = nullptr;
                   }),
                   this);
  // Closing the window ends the program the way a signal does: the page first.
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
                     static_cast<GtkPlatform*>(data)->request_quit();
                     return TRUE;
                   }),
                   this);
  if (startup_.enabled()) {
    g_signal_connect(window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
                       static_cast<const StartupReport*>(data)->mark("window-mapped");
                       return FALSE;
                     }),
                     &startup_);
  }

  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void GtkPlatform::on_page_committed() {
  shell_.on_page_replaced();
  if (!page_closing_) return;
  // Left in its own turn: the view is still inside this signal.
  if (quit_.page_closed() == QuitSequence::Step::End) post_to_main([this] { end_program(); });
}

}  // namespace gtk
}  // namespace app_lib
