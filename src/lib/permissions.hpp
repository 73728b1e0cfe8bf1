#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace app_lib {

struct Grant {
  std::string family;
  std::string operation;
};

// The one capability of the program, resolved at build time.
struct PermissionTable {
  std::vector<std::string> windows;   // window-label patterns
  bool local_pages_only = true;       // pages served from the embedded files
  std::set<std::string> allowed;      // command keys
  std::set<std::string> denied;
};

struct RequestSource {
  std::string window_label;
  bool local_page = false;
};

std::string command_key(std::string_view family, std::string_view operation);

// Every granted operation, family by family, in the order they are listed.
const std::vector<Grant>& granted_operations();

PermissionTable main_capability();

// The error text for a refused request.
std::string refusal_message(std::string_view key);

// Nothing when the request may run; otherwise the error to answer.
std::optional<std::string> check_request(const PermissionTable& table, std::string_view key,
                                         const RequestSource& source);

}  // namespace app_lib
