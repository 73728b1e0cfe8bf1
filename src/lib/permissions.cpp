/*
 * Builds the fixed list of granted plugin operations and turns it into a table of
 * "plugin:family|operation" keys limited to window "main". check_request tests a request against
 * the allowed keys, the window-label patterns, the local-page rule and the denied keys. Every
 * refusal gets the same message.
 */
#include "permissions.hpp"

#include <algorithm>

namespace app_lib {
namespace {

// Each operation becomes one grant under the same family.
void add_family(std::vector<Grant>& grants, std::string_view family, std::initializer_list<std::string_view> ops) {
  for (std::string_view op : ops) grants.push_back({std::string(family), std::string(op)});
}

// The order of these calls is the order granted_operations() reports.
std::vector<Grant> make_grants() {
  std::vector<Grant> g;
  add_family(g, "dialog", {"message", "open", "save"});
  add_family(g, "event", {"emit", "emit_to", "listen", "unlisten"});
  add_family(g, "fs", {"read_file", "read_text_file", "write_text_file"});
  add_family(g, "app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                        "supports_multiple_windows", "version", "platform_version"});
  add_family(g, "image", {"from_bytes", "from_path", "new", "rgba", "size"});
  add_family(g, "menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
                         "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                         "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                         "set_checked", "set_enabled", "set_icon", "set_text", "text"});
  add_family(g, "path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                         "resolve_directory"});
  add_family(g, "resources", {"close"});
  add_family(g, "tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                         "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                         "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"});
  add_family(g, "webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"});
  add_family(g, "window", {"activity_name", "available_monitors", "current_monitor", "cursor_position",
                           "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                           "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                           "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
                           "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
                           "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"});
  return g;
}

// A window pattern with "*" wildcards; "main" matches only "main".
bool glob_match(std::string_view pattern, std::string_view text) {
  // An empty pattern matches only an empty remaining text.
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (glob_match(pattern.substr(1), text.substr(i))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && glob_match(pattern.substr(1), text.substr(1));
}

}  // namespace

// For example, ("fs", "read_file") gives "plugin:fs|read_file".
std::string command_key(std::string_view family, std::string_view operation) {
  return "plugin:" + std::string(family) + "|" + std::string(operation);
}

const std::vector<Grant>& granted_operations() {
  // Built on first use; a function-local static is initialized once even when several threads call
  // at the same time.
  static const std::vector<Grant> grants = make_grants();
  return grants;
}

// local_pages_only keeps its default of true, and denied stays empty.
PermissionTable main_capability() {
  PermissionTable table;
  table.windows = {"main"};
  for (const Grant& g : granted_operations()) table.allowed.insert(command_key(g.family, g.operation));
  return table;
}

std::string refusal_message(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

std::optional<std::string> check_request(const PermissionTable& table, std::string_view key,
                                         const RequestSource& source) {
  const std::string k(key);
  // The checks run in order: allowed key, then window and local page, then denied. Each failure
  // answers the same text, so the answer does not tell which check refused.
  if (!table.allowed.contains(k)) return refusal_message(key);
  // The window is accepted if any one pattern matches its label.
  const bool window_ok = std::any_of(table.windows.begin(), table.windows.end(),
                                     [&](const std::string& p) { return glob_match(p, source.window_label); });
  if (!window_ok || (table.local_pages_only && !source.local_page)) return refusal_message(key);
  if (table.denied.contains(k)) return refusal_message(key);
  return std::nullopt;
}

}  // namespace app_lib
