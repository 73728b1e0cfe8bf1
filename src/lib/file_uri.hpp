#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace app_lib {

// A local path as a "file://" address. Every byte outside the unreserved set
// and "/" is percent-escaped, so any byte string (UTF-8 or not) survives the
// trip through the page and back.
std::string file_uri_from_path(std::string_view path);

// The path bytes named by a "file://" address with an empty or "localhost"
// host; nothing for anything else, a malformed escape, or an escaped NUL.
std::optional<std::string> path_from_file_uri(std::string_view uri);

// The path as UTF-8 for messages: malformed bytes become U+FFFD.
std::string display_name(std::string_view path);

}  // namespace app_lib
