#pragma once
// The page's start-up milestones as the benchmark's watch script posts them:
// "NAME" for now, or "NAME AGE_MS" for a milestone that long ago.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app_lib {

struct StartupMessage {
  std::string name;
  std::int64_t age_us = 0;
};

// Only the page's known milestones pass, with a plain non-negative age of at
// most ten minutes; anything else is nullopt.
std::optional<StartupMessage> parse_startup_message(std::string_view text);

}  // namespace app_lib
