/*
 * Checks parse_startup_message against a table of texts, each row saying whether the text should
 * parse and, when it does, the expected name and age in microseconds.
 */
#include "startup_message.hpp"

#include <gtest/gtest.h>

namespace app_lib {
namespace {

struct Case {
  const char* text;
  bool accepted;
  const char* name;
  std::int64_t age_us;
};

// The age is read as plain decimal milliseconds and scaled by 1000, so "812.5" gives 812500 and
// 600000 is the largest accepted value; signs, exponents, units, nan, empty ages and a second line
// are refused.
TEST(StartupMessage, TakesTheKnownMilestonesWithAPlainAge) {
  const Case cases[] = {
      {"dom-ready", true, "dom-ready", 0},
      {"editor-ready", true, "editor-ready", 0},
      {"page-parsed", true, "page-parsed", 0},
      {"engine-ready", true, "engine-ready", 0},
      {"first-paint 812.5", true, "first-paint", 812500},
      {"first-paint 0", true, "first-paint", 0},
      {"first-paint 600000", true, "first-paint", 600000000},
      {"first-paint 600000.1", false, "", 0},
      {"first-paint -3", false, "", 0},
      {"first-paint 1e3", false, "", 0},
      {"first-paint nan", false, "", 0},
      {"first-paint 12ms", false, "", 0},
      {"first-paint ", false, "", 0},
      {"shell-started", false, "", 0},
      {"editor-ready\nwindow-mapped 1", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    const auto got = parse_startup_message(c.text);
    ASSERT_EQ(got.has_value(), c.accepted) << '"' << c.text << '"';
    // Refused rows carry empty name and zero age only as filler, so they are not compared.
    if (!got) continue;
    EXPECT_EQ(got->name, c.name) << c.text;
    EXPECT_EQ(got->age_us, c.age_us) << c.text;
  }
}

}  // namespace
}  // namespace app_lib
