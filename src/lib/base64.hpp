#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace app_lib {

// Standard Base64 with padding (RFC 4648, section 4).
std::string base64_encode(std::span<const std::uint8_t> data);

}  // namespace app_lib
