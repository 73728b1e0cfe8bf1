#pragma once
#include <string>
#include <string_view>

namespace app_lib {

bool is_valid_utf8(std::string_view bytes);

// Replaces each malformed sequence with U+FFFD (maximal-subpart rule).
std::string sanitize_utf8(std::string_view bytes);

}  // namespace app_lib
