#include "startup_report.hpp"

#include <cstdio>
#include <cstdlib>

#include "startup_message.hpp"

namespace app_lib::gtk {
namespace {

constexpr const char* kChannel = "plotchStartup";

// Posts the page's own milestones. The document is parsed before its module
// scripts run and ready after them. The editor hands its engine over as
// `window.__plotch.engine`, seen the moment it is set; the editor is ready at
// the first frame with the engine in it (that frame's animation callback, just
// before its paint). The first paint is known only afterwards: it goes with
// how long ago it was.
constexpr const char* kWatchScript = R"JS((function () {
  const post = (name) => window.webkit.messageHandlers.plotchStartup.postMessage(name);
  document.addEventListener('readystatechange', () => {
    if (document.readyState === 'interactive') post('page-parsed');
  });
  document.addEventListener('DOMContentLoaded', () => post('dom-ready'));
  new PerformanceObserver((list) => {
    for (const paint of list.getEntriesByName('first-contentful-paint')) {
      post('first-paint ' + Math.max(0, performance.now() - paint.startTime).toFixed(1));
    }
  }).observe({ type: 'paint', buffered: true });
  const arrived = () => {
    post('engine-ready');
    requestAnimationFrame(() => post('editor-ready'));
  };
  let held;
  let seen = false;
  Object.defineProperty(window, '__plotch', {
    configurable: true,
    get: () => held,
    set: (value) => {
      held = value;
      if (!seen && value && value.engine) {
        seen = true;
        arrived();
      }
    },
  });
})();)JS";

}  // namespace

StartupReport::StartupReport() {
  if (const char* path = std::getenv("PLOTCH_STARTUP_REPORT")) path_ = path;
}

void StartupReport::mark(const char* name) const { mark_at(name, g_get_monotonic_time()); }

void StartupReport::mark_at(const char* name, gint64 monotonic_us) const {
  if (path_.empty()) return;
  if (FILE* out = std::fopen(path_.c_str(), "a")) {
    std::fprintf(out, "%s %lld\n", name, static_cast<long long>(monotonic_us));
    std::fclose(out);
  }
}

void StartupReport::watch_page(WebKitUserContentManager* content, WebKitWebView* view) {
  if (path_.empty()) return;
  webkit_user_content_manager_register_script_message_handler(content, kChannel);
  g_signal_connect(content, (std::string("script-message-received::") + kChannel).c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                     gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                     const std::string got = text ? text : "";
                     g_free(text);
                     if (const auto message = parse_startup_message(got)) {
                       static_cast<const StartupReport*>(data)->mark_at(message->name.c_str(),
                                                                        g_get_monotonic_time() - message->age_us);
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
