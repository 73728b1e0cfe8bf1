/*
 * Tests for break_long_paragraphs, which inserts newlines so that no run between breaks grows past
 * the given length. It prefers the last space and otherwise breaks between characters, never
 * inside a UTF-8 sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_text.hpp"

namespace app_lib {
namespace {

TEST(BreakLongParagraphs, BreaksAtTheLastSpaceElseBetweenCharacters) {
  struct Case {
    std::string text;
    std::size_t longest;
    std::string expected;
  };
  // In the multi-byte rows the break comes after the character the limit falls inside. With a
  // limit of 5, the fifth byte lies inside the third two-byte character, so each line holds three
  // characters, or 6 bytes.
  const std::vector<Case> cases = {
      {"short text", 20, "short text"},
      {"", 5, ""},
      {"aaaa bbbb cccc", 10, "aaaa bbbb\ncccc"},
      {"aaaa bbbb cccc dddd eeee", 10, "aaaa bbbb\ncccc dddd\neeee"},
      {"xxxxxxxxxxxxxxxxxxxxxxxxx", 10, "xxxxxxxxxx\nxxxxxxxxxx\nxxxxx"},
      {"aaaaaaaa\nbbbbbbbb\n", 10, "aaaaaaaa\nbbbbbbbb\n"},  // its own breaks start the count again
      {"aaaaaaaaaa\nbbbbbbbbbb", 10, "aaaaaaaaaa\nbbbbbbbbbb"},
      {"ab xxxxxxxxxxxxxxx", 10, "ab\nxxxxxxxxxx\nxxxxx"},
      // Two-byte characters: a break never falls inside one.
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 5, "\xc3\xa9\xc3\xa9\xc3\xa9\n\xc3\xa9\xc3\xa9\xc3\xa9"},
      {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 4, "\xe2\x82\xac\xe2\x82\xac\n\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(break_long_paragraphs(c.text, c.longest), c.expected) << c.text;
  }
}

TEST(BreakLongParagraphs, AMegabyteOfOneParagraphKeepsEveryCharacter) {
  std::string text;
  while (text.size() < 1'000'000) text += "lorem ipsum \xc3\xa9t\xc3\xa9 dolor ";
  // A single paragraph of about a megabyte, with no newlines of its own, is broken at a limit of
  // 1000.
  const std::string out = break_long_paragraphs(text, 1000);
  std::size_t longest = 0, run = 0;
  std::string rejoined;
  for (const char c : out) {
    run = c == '\n' ? 0 : run + 1;
    longest = std::max(longest, run);
    rejoined += c == '\n' ? ' ' : c;
  }
  // The bound 1003 allows the limit plus the rest of a multi-byte character it lands inside.
  // Rejoining turns each newline back into a space, which only restores the input because the
  // input has no newlines.
  EXPECT_LE(longest, 1003u);
  EXPECT_EQ(rejoined, text);  // every break took the place of a space
}

}  // namespace
}  // namespace app_lib
