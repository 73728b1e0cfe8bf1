#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "phf.hpp"

namespace app_lib {

struct AssetEntry {
  std::string_view path;                  // "/index.html": leading "/", "/" separators
  std::span<const std::uint8_t> compressed;  // one Brotli stream
};

struct ScriptHash {
  std::string_view path;
  std::string_view hash;  // "'sha256-" + Base64 digest + "'"
};

// The editor's build output, compressed into the executable by the embed tool.
struct AssetTable {
  std::uint64_t key = 0;
  std::span<const phf::Displacement> displacements;
  std::span<const AssetEntry> entries;  // in slot order
  std::span<const ScriptHash> script_hashes;

  const AssetEntry* find(std::string_view path) const;
  // Decoded bytes; nothing when missing or when the stream does not decode.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;
};

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> compressed);

// Defined in the source the embed tool generates.
const AssetTable& embedded_assets();

}  // namespace app_lib
