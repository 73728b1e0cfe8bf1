#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace app_lib {

// A text for a message box, its paragraphs broken so that none is longer
// than about `longest` bytes: the text view lays out each paragraph whole,
// and one of a megabyte takes it seconds. A paragraph breaks at its last
// space within the bound (the space becomes the break), else between two
// characters; UTF-8 sequences stay whole.
std::string break_long_paragraphs(std::string_view text, std::size_t longest);

}  // namespace app_lib
