/*
 * Built only with PLOTCH_ALLOW_AUTOMATION. It lets WebKit automation sessions drive the app: each
 * new session learns the app's name and version, and each request the session makes for a web view
 * is answered by the function the caller supplied.
 */
#ifdef PLOTCH_ALLOW_AUTOMATION
#include "app_version.hpp"
#include "gtk_parts.hpp"

namespace app_lib::gtk {
namespace {

struct AutomationTarget {
  std::function<WebKitWebView*()> view;
};

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "QuarnPlotch");
  webkit_application_info_set_version(info, kAppVersionMajor, kAppVersionMinor, kAppVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) {
                     return static_cast<AutomationTarget*>(d)->view();
                   }),
                   data);
}

}  // namespace

void allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The AutomationTarget lives as long as this signal connection and is deleted by its destroy
  // notify; every session's create-web-view handler borrows the same pointer.
  g_signal_connect_data(context, "automation-started", G_CALLBACK(on_automation_started),
                        new AutomationTarget{std::move(view)},
                        +[](gpointer d, GClosure*) { delete static_cast<AutomationTarget*>(d); }, G_CONNECT_DEFAULT);
}

}  // namespace app_lib::gtk
#endif
