#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace app_lib {

// SHA-256 (FIPS 180-4) over one buffer; the embed tool needs it for the script records.
std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);

}  // namespace app_lib
