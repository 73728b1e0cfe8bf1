/*
 * Copies the text while inserting line breaks so that no paragraph runs past `longest` bytes. When
 * the paragraph has a space, its last space becomes the break; otherwise a newline is inserted,
 * never before a UTF-8 continuation byte.
 */
#include "message_text.hpp"

namespace app_lib {

std::string break_long_paragraphs(std::string_view text, std::size_t longest) {
  constexpr std::size_t kNone = std::string::npos;
  std::string out;
  // The reservation guards against dividing by zero when `longest` is 0.
  out.reserve(text.size() + text.size() / (longest ? longest : 1) + 1);
  std::size_t start = 0;     // where the paragraph being copied starts in `out`
  std::size_t space = kNone;  // its last space
  for (const char c : text) {
    const bool continues_a_character = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    // For example, with longest 5 and "ab cdef": when 'e' arrives, out holds "ab cd", so the space
    // at 2 becomes '\n' and the paragraph restarts at "cd".
    if (c != '\n' && !continues_a_character && out.size() - start >= longest) {
      if (space != kNone) {
        out[space] = '\n';
        start = space + 1;
      } else {
        out += '\n';
        start = out.size();
      }
      space = kNone;
    }
    if (c == '\n') {
      // The next paragraph starts just past the newline that is about to be appended.
      start = out.size() + 1;
      space = kNone;
    } else if (c == ' ') {
      space = out.size();
    }
    out += c;
  }
  return out;
}

}  // namespace app_lib
