/*
 * Decides what each web view may load and open, and how page-opened pop-up views are built. The
 * decision handler lets a response through only when the engine can show its MIME type, and
 * downloads it otherwise. For a navigation it sorts the target address into one of three verdicts:
 * Allow keeps the engine's own handling, OpenExternally hands the address to the Platform, and
 * Refuse drops it. Pop-ups get the same two handlers, so any pop-up they open follows the same
 * rules. The Platform passed in is kept as raw signal data, so it must outlive every view it is
 * attached to.
 */
#include "gtk_parts.hpp"

namespace app_lib::gtk {
namespace {

// Returning FALSE leaves the decision to the engine's default, while TRUE means this handler has
// already used or ignored the decision.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* platform = static_cast<Platform*>(data);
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
  // A null URI is classified as the empty string rather than passed on.
  switch (classify_navigation(uri ? uri : "")) {
    case NavigationVerdict::Allow:
      return FALSE;
    case NavigationVerdict::OpenExternally:
      // An outside link opens only when the user clicked it or it asked for a new window, so a
      // page cannot open outside addresses from script on its own; either way the view stays where
      // it is.
      if (webkit_navigation_action_is_user_gesture(action) || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        platform->open_external(uri);
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case NavigationVerdict::Refuse:
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

// A page's own pop-up (a print preview, for one): no bridge in it.
GtkWidget* on_create_view(WebKitWebView* view, WebKitNavigationAction*, gpointer data) {
  // A fresh content manager, so the pop-up gets none of the script message handlers registered on
  // the main view.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* popup = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, "user-content-manager", content, nullptr));
  // The view now holds the manager, so this function's own reference is dropped.
  g_object_unref(content);
  // The pop-up gets a 900 by 700 top-level window only when the engine reports it ready to show.
  g_signal_connect(popup, "ready-to-show", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                     GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
                     gtk_window_set_default_size(GTK_WINDOW(w), 900, 700);
                     gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(v));
                     gtk_widget_show_all(w);
                   }),
                   nullptr);
  g_signal_connect(popup, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                     // The pop-up view is destroyed together with the window wrapping it, or on
                     // its own if it was never placed in one.
                     GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(v));
                     gtk_widget_destroy(GTK_IS_WINDOW(top) ? top : GTK_WIDGET(v));
                   }),
                   nullptr);
  apply_navigation_policy(popup, *static_cast<Platform*>(data));
  return GTK_WIDGET(popup);
}

}  // namespace

void apply_navigation_policy(WebKitWebView* view, Platform& platform) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &platform);
  g_signal_connect(view, "create", G_CALLBACK(on_create_view), &platform);
}

}  // namespace app_lib::gtk
