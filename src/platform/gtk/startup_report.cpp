#include "startup_report.hpp"

#include <cstdio>
#include <cstdlib>

namespace app_lib::gtk {
namespace {

constexpr const char* kChannel = "plotchStartup";

// Posts once the editor's engine is in place, with the page's own timings.
constexpr const char* kWatchScript = R"JS((function () {
  const post = (name) => window.webkit.messageHandlers.plotchStartup.postMessage(name);
  document.addEventListener('DOMContentLoaded', () => post('dom-ready'));
  const check = () => {
    if (window.__plotch && window.__plotch.engine) {
      requestAnimationFrame(() => post('editor-ready'));
      return;
    }
    requestAnimationFrame(check);
  };
  check();
})();)JS";

}  // namespace

StartupReport::StartupReport() {
  if (const char* path = std::getenv("PLOTCH_STARTUP_REPORT")) path_ = path;
}

void StartupReport::mark(const char* name) const {
  if (path_.empty()) return;
  if (FILE* out = std::fopen(path_.c_str(), "a")) {
    std::fprintf(out, "%s %lld\n", name, static_cast<long long>(g_get_monotonic_time()));
    std::fclose(out);
  }
}

void StartupReport::watch_page(WebKitUserContentManager* content, WebKitWebView* view) {
  if (path_.empty()) return;
  webkit_user_content_manager_register_script_message_handler(content, kChannel);
  g_signal_connect(content, (std::string("script-message-received::") + kChannel).c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                     gchar* name = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                     const std::string got = name ? name : "";
                     g_free(name);
                     if (got == "dom-ready" || got == "editor-ready") {
                       static_cast<const StartupReport*>(data)->mark(got.c_str());
                     }
                   }),
                   this);
  WebKitUserScript* script = webkit_user_script_new(kWatchScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     const auto* self = static_cast<const StartupReport*>(data);
                     if (event == WEBKIT_LOAD_COMMITTED) self->mark("page-committed");
                     if (event == WEBKIT_LOAD_FINISHED) self->mark("page-loaded");
                   }),
                   this);
}

}  // namespace app_lib::gtk
