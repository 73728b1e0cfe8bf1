#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asset_table.hpp"

namespace app_lib {

struct AssetResponse {
  std::string key;  // the entry that answered, after fallbacks
  std::string content_type;
  std::vector<std::uint8_t> body;
};

// Percent-decodes; the result is UTF-8 with malformed sequences replaced.
std::string percent_decode(std::string_view text);

// Type from the bytes' signature, else from the name's extension; ".svg" by name.
std::string content_type_for(std::span<const std::uint8_t> bytes, std::string_view name);

// Answers a request path of the asset scheme; nothing only when even the
// entry page cannot be decoded.
std::optional<AssetResponse> serve_asset(const AssetTable& table, std::string_view request_path);

}  // namespace app_lib
