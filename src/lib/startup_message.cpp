/*
 * Accepts a start-up milestone only when its first word is one of the known page milestones, and
 * turns any age after the single space into microseconds.
 */
#include "startup_message.hpp"

#include <array>
#include <charconv>

namespace app_lib {
namespace {

constexpr std::array<std::string_view, 5> kPageMilestones = {"page-parsed", "dom-ready", "engine-ready", "first-paint",
                                                              "editor-ready"};
constexpr double kLongestAgeMs = 600000;

}  // namespace

std::optional<StartupMessage> parse_startup_message(std::string_view text) {
  const auto space = text.find(' ');
  const std::string_view name = text.substr(0, space);
  bool known = false;
  for (std::string_view m : kPageMilestones) known = known || m == name;
  if (!known) return std::nullopt;
  StartupMessage message{std::string(name), 0};
  // A bare name means the milestone is now, so its age stays 0.
  if (space == std::string_view::npos) return message;
  const std::string_view age = text.substr(space + 1);
  double age_ms = -1;
  const auto [end, error] = std::from_chars(age.data(), age.data() + age.size(), age_ms, std::chars_format::fixed);
  // The whole rest must parse as a fixed-notation number within [0, 600000]; the negated test also
  // turns away NaN, so "-1", "12ms" or "nan" give nullopt.
  if (error != std::errc() || end != age.data() + age.size() || !(age_ms >= 0) || age_ms > kLongestAgeMs) {
    return std::nullopt;
  }
  // The fraction below a microsecond is cut off: "12.5" gives 12500 and "0.0004" gives 0.
  message.age_us = static_cast<std::int64_t>(age_ms * 1000);
  return message;
}

}  // namespace app_lib
