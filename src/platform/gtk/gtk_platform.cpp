// GTK 3 and WebKitGTK 4.1 backend of the platform seam.
#include <gtk/gtk.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "app_config.hpp"
#include "asset_serving.hpp"
#include "platform.hpp"
#include "shell.hpp"
#include "web_policy.hpp"

namespace app_lib {

extern const std::string_view kBridgeScript;

namespace {

constexpr const char* kMessageChannel = "plotch";

struct MainTask {
  std::function<void()> run;
};

gboolean run_main_task(gpointer data) {
  std::unique_ptr<MainTask> task(static_cast<MainTask*>(data));
  task->run();
  return G_SOURCE_REMOVE;
}

void post_to_main(std::function<void()> run) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_main_task, new MainTask{std::move(run)}, nullptr);
}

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

class GtkPlatform final : public Platform {
 public:
  GtkPlatform(const AppContext& context, std::vector<std::string> args, std::optional<std::string> launch_path)
      : context_(context),
        args_(std::move(args)),
        shell_(context, *this, std::move(launch_path), make_launch_secret()),
        namer_([](const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS) != FALSE; }) {}

  int run(std::string& error) {
    if (!gtk_init_check(nullptr, nullptr)) {
      error = "cannot open display";
      return 101;
    }
#ifdef PLOTCH_ALLOW_AUTOMATION
    for (const std::string& a : args_) automation_ = automation_ || a == "--automation";
#endif
    app_ = gtk_application_new(context_.config.app_identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
    g_unix_signal_add(SIGTERM, on_quit_signal, this);
    g_unix_signal_add(SIGINT, on_quit_signal, this);

    std::vector<char*> argv;
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = g_application_run(G_APPLICATION(app_), static_cast<int>(args_.size()), argv.data());
    let_storage_settle();
    if (main_failed_) {
      error = setup_error_;
      return 101;
    }
    return status;
  }

  // Platform
  void open_dialog(const DialogOptions& options, PathCallback done) override {
    show_chooser(options, options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
                 std::move(done));
  }

  void save_dialog(const DialogOptions& options, PathCallback done) override {
    show_chooser(options, GTK_FILE_CHOOSER_ACTION_SAVE, std::move(done));
  }

  void message_dialog(const std::string& title, const std::string& message, std::function<void()> done) override {
    GtkWidget* dialog = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                               message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    auto* callback = new std::function<void()>(std::move(done));
    g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
                            gtk_widget_destroy(GTK_WIDGET(d));
                            (*static_cast<std::function<void()>*>(data))();
                          }),
                          callback, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
                          G_CONNECT_DEFAULT);
    gtk_widget_show(dialog);
  }

  void run_in_background(std::function<void()> work, std::function<void()> done) override {
    std::thread([work = std::move(work), done = std::move(done)]() mutable {
      work();
      post_to_main(std::move(done));
    }).detach();
  }

  void deliver_event(std::uint64_t handler, const std::string& record_json) override {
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

  bool focus_main_window() override {
    if (!window_) return false;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED)) return true;
    gtk_window_present(window_);
    return true;
  }

  void open_external(const std::string& uri) override {
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err) && err) g_error_free(err);
  }

 private:
  static gboolean on_quit_signal(gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);

    if (self->window_) gtk_widget_destroy(GTK_WIDGET(self->window_));
    g_application_quit(G_APPLICATION(self->app_));
    return G_SOURCE_CONTINUE;
  }

  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    if (g_application_command_line_get_is_remote(line)) {
      int argc = 0;
      gchar** argv = g_application_command_line_get_arguments(line, &argc);
      std::vector<std::string> args(argv, argv + argc);
      g_strfreev(argv);
      const gchar* cwd = g_application_command_line_get_cwd(line);
      self->shell_.on_second_launch(args, cwd ? cwd : "");
      return 0;
    }
    if (!self->window_) self->create_main_window();
    return 0;
  }

  // The web engine commits local storage in batches about half a second after
  // a write, in its network process, which ends with ours. Releasing the data
  // store and keeping the (now windowless) process a moment longer lets the
  // last autosave reach the disk.
  void let_storage_settle() {
    if (!web_context_) return;
    g_object_unref(web_context_);
    web_context_ = nullptr;
    const gint64 until = g_get_monotonic_time() + 800 * 1000;
    while (g_get_monotonic_time() < until) {
      while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
      g_usleep(20 * 1000);
    }
  }

  void fail_setup(const std::string& what) {
    main_failed_ = true;
    setup_error_ = "the application's setup failed: " + what;
    g_application_quit(G_APPLICATION(app_));
  }

  WebKitWebContext* make_web_context() {
    const std::string& id = context_.config.app_identifier;
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                                     "base-cache-directory", cache_dir, nullptr);
    g_free(data_dir);
    g_free(cache_dir);
    WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

    webkit_web_context_register_uri_scheme(ctx, std::string(kAssetScheme).c_str(), on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAssetScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAssetScheme).c_str());
    g_signal_connect(ctx, "download-started", G_CALLBACK(on_download_started), this);
#ifdef PLOTCH_ALLOW_AUTOMATION
    if (automation_) {
      webkit_web_context_set_automation_allowed(ctx, TRUE);
      g_signal_connect(ctx, "automation-started", G_CALLBACK(on_automation_started), this);
    }
#endif
    return ctx;
  }

  void create_main_window() {
    const WindowSettings& settings = main_window(context_);
    GtkSettings* gtk_settings = gtk_settings_get_default();
    if (gtk_settings && settings.theme == "dark") {
      g_object_set(gtk_settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    }
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.default_window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               kIconSize, kIconSize, kIconSize * 4, nullptr, nullptr);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);

    web_context_ = make_web_context();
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

    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(web_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_access_clipboard(web_settings, TRUE);
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
#ifdef PLOTCH_ALLOW_AUTOMATION
    webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, TRUE);
#endif

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content, "settings", web_settings, "is-controlled-by-automation",
                                         automation_ ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    g_object_unref(web_settings);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create_view), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                       auto* self = static_cast<GtkPlatform*>(data);
                       if (self->window_) gtk_widget_destroy(GTK_WIDGET(self->window_));
                     }),
                     this);
    // Drops are the shell's: the page never receives dropped files.
    gtk_drag_dest_unset(GTK_WIDGET(view_));
    g_signal_connect(view_, "drag-motion", G_CALLBACK(on_refuse_drag), nullptr);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(on_refuse_drag), nullptr);

    window_ = GTK_WINDOW(gtk_application_window_new(app_));
    gtk_window_set_title(window_, settings.title.c_str());
    gtk_window_set_default_size(window_, settings.width, settings.height);
    GdkGeometry hints{};
    hints.min_width = settings.min_width;
    hints.min_height = settings.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (settings.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window_, settings.resizable);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* self = static_cast<GtkPlatform*>(data);
                       self->window_ = nullptr;
                       self->view_ = nullptr;
                     }),
                     this);

    const std::string url = std::string(kAssetOrigin) + "/" + settings.url;
    webkit_web_view_load_uri(view_, url.c_str());
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
  }

  void show_chooser(const DialogOptions& options, GtkFileChooserAction action, PathCallback done) {
    const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    const char* title = options.title.empty() ? (save ? "Save" : "Open") : options.title.c_str();
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title, window_, action, save ? "_Save" : "_Open", "_Cancel");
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
        if (p.is_absolute() && p.has_parent_path()) {
          gtk_file_chooser_set_current_folder(fc, p.parent_path().c_str());
        }
        gtk_file_chooser_set_current_name(fc, p.filename().c_str());
      }
    }
    auto* callback = new PathCallback(std::move(done));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                       std::unique_ptr<PathCallback> cb(static_cast<PathCallback*>(data));
                       std::optional<std::string> path;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                         if (name) path = name;
                         g_free(name);
                       }
                       g_object_unref(dialog);
                       (*cb)(path);
                     }),
                     callback);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<AssetResponse> answer;
    if (is_local_page(uri)) answer = serve_asset(*self->context_.assets, uri.substr(kAssetOrigin.size()));
    if (!answer) {
      GError* err = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found: %s", uri.c_str());
      webkit_uri_scheme_request_finish_error(request, err);
      g_error_free(err);
      return;
    }
    auto* body = new std::vector<std::uint8_t>(std::move(answer->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               +[](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                               body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, answer->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer->content_type.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kAssetOrigin).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  static gboolean on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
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
    self->shell_.handle_page_message(body, source, [reply, js](CommandAnswer answer) {
      if (answer.ok) {
        JSCValue* result = jsc_value_new_from_json(js, answer.body.c_str());
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
      } else {
        webkit_script_message_reply_return_error_message(reply, answer.body.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    switch (classify_navigation(uri ? uri : "")) {
      case NavigationVerdict::Allow:
        return FALSE;
      case NavigationVerdict::OpenExternally:
        if (webkit_navigation_action_is_user_gesture(action) || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
          self->open_external(uri);
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
      case NavigationVerdict::Refuse:
      default:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
  }

  static GtkWidget* on_create_view(WebKitWebView* view, WebKitNavigationAction*, gpointer data) {
    // A page's own pop-up (a print preview, for one): no bridge in it.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* popup = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, "user-content-manager",
                                               content, nullptr));
    g_object_unref(content);
    g_signal_connect(popup, "ready-to-show", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                       GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
                       gtk_window_set_default_size(GTK_WINDOW(w), 900, 700);
                       gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(v));
                       gtk_widget_show_all(w);
                     }),
                     nullptr);
    g_signal_connect(popup, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                       GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(v));
                       gtk_widget_destroy(GTK_IS_WINDOW(top) ? top : GTK_WIDGET(v));
                     }),
                     nullptr);
    g_signal_connect(popup, "decide-policy", G_CALLBACK(on_decide_policy), data);
    return GTK_WIDGET(popup);
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkPlatform*>(data)->shell_.on_page_replaced();
  }

  static gboolean on_refuse_drag(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) {
    gdk_drag_status(drag, static_cast<GdkDragAction>(0), time);
    return TRUE;
  }

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_done), data);
  }

  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
    const std::string folder = special ? special : fallback;
    g_free(fallback);
    g_mkdir_with_parents(folder.c_str(), 0755);
    const std::string path = self->namer_.reserve(folder, suggested ? suggested : "");
    g_object_set_data_full(G_OBJECT(download), "plotch-path", g_strdup(path.c_str()), g_free);
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, path.c_str());
    return TRUE;
  }

  static void on_download_done(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    if (const auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "plotch-path"))) {
      self->namer_.release(path);
    }
  }

#ifdef PLOTCH_ALLOW_AUTOMATION
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "QuarnPlotch");
    webkit_application_info_set_version(info, 0, 3, 3);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) {
                       return static_cast<GtkPlatform*>(d)->view_;
                     }),
                     data);
  }
#endif

  const AppContext& context_;
  std::vector<std::string> args_;
  Shell shell_;
  DownloadNamer namer_;
  GtkApplication* app_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  bool automation_ = false;
  bool main_failed_ = false;
  std::string setup_error_;
};

}  // namespace

int run_platform(const AppContext& context, const std::vector<std::string>& args,
                 std::optional<std::string> launch_path, std::string& error) {
  GtkPlatform platform(context, args, std::move(launch_path));
  return platform.run(error);
}

}  // namespace app_lib
