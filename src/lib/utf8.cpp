/*
 * Checks and repairs UTF-8 byte strings. Both public functions walk the input with sequence_at,
 * which judges the bytes at one position as either a whole well-formed sequence to keep or a
 * malformed prefix to step over.
 */
#include "utf8.hpp"

namespace app_lib {
namespace {

// Length of the well-formed sequence at `i`, or the length of its maximal
// malformed prefix as a negative number (at least -1).
int sequence_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  int need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    // The narrowed second-byte ranges after E0, ED, F0 and F4 reject overlong forms, surrogates
    // and code points above U+10FFFF.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    // A sequence cut short by the end of the input is malformed over the bytes present: E2 82 as
    // the last two bytes returns -2.
    if (i + k >= s.size()) return -k;
    const unsigned char t = byte(i + k);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (t < min || t > max) return -k;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence_at(bytes, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out += "\xEF\xBF\xBD";
      // Skipping just the malformed prefix lets the next byte start afresh: C3 28 becomes U+FFFD
      // followed by "(".
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

}  // namespace app_lib
