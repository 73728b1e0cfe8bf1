/*
 * Finds embedded build files by path and inflates them. find asks phf::lookup for a slot and
 * confirms it by comparing the stored path. get adds decoding, and brotli_decode streams the
 * compressed span through fixed buffers, accepting only one complete stream.
 */
#include "asset_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace app_lib {

const AssetEntry* AssetTable::find(std::string_view path) const {
  const auto slot = phf::lookup(path, key, displacements, entries.size());
  if (!slot) return nullptr;
  const AssetEntry& entry = entries[*slot];
  // A path that is not in the table can still land on an occupied slot; the path comparison turns
  // that case into null.
  return entry.path == path ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view path) const {
  const AssetEntry* entry = find(path);
  if (!entry) return std::nullopt;
  return brotli_decode(entry->compressed);
}

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  // Input moves in 4096-byte chunks, so 10000 compressed bytes arrive as 4096, 4096 and 1808.
  constexpr std::size_t kBuffer = 4096;
  std::array<std::uint8_t, kBuffer> in_buf{};
  std::array<std::uint8_t, kBuffer> out_buf{};
  std::vector<std::uint8_t> out;
  out.reserve(compressed.size());

  std::size_t offset = 0;
  std::size_t avail_in = 0;
  const std::uint8_t* next_in = in_buf.data();
  for (;;) {
    // Refills only after the decoder has consumed the previous chunk.
    if (avail_in == 0 && offset < compressed.size()) {
      const std::size_t n = std::min(kBuffer, compressed.size() - offset);
      std::copy_n(compressed.data() + offset, n, in_buf.data());
      offset += n;
      avail_in = n;
      next_in = in_buf.data();
    }
    std::size_t avail_out = kBuffer;
    std::uint8_t* next_out = out_buf.data();
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Output from every call is appended before its result is judged.
    out.insert(out.end(), out_buf.data(), next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is not one stream.
        if (avail_in != 0 || offset != compressed.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // An empty span also ends here, because the first call asks for input that never comes.
        if (offset >= compressed.size()) return std::nullopt;  // truncated
        break;
      // The output buffer was full, so the loop calls again with a fresh one.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace app_lib
