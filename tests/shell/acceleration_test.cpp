/*
 * Checks two rules for hardware drawing: which device names count as a GPU, and how a setting and
 * the GPU's presence choose the engine's acceleration mode.
 */
#include "acceleration.hpp"

#include <gtest/gtest.h>

namespace app_lib {
namespace {

TEST(Acceleration, OnlyARenderNodeCountsAsAGpu) {
  // As these cases expect, a name counts only when it is "renderD" followed by digits and nothing
  // else, and one such name among others is enough.
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{}, false},
      {{"card0"}, false},  // a display without a GPU to draw with (simpledrm, virtio without 3-D)
      {{"by-path", "card0", "renderD128"}, true},
      {{"renderD129"}, true},
      {{"renderD"}, false},
      {{"renderD128.old"}, false},
      {{"xrenderD128"}, false},
  };
  for (const auto& [names, expected] : cases) {
    std::string shown;
    // The names are joined so that a failing case prints its input.
    for (const auto& n : names) shown += n + " ";
    EXPECT_EQ(has_render_node(names), expected) << shown;
  }
}

// An empty setting follows the GPU, "never" and "always" win whatever the hardware, and an unknown
// word such as "sometimes" is treated like an empty setting.
TEST(Acceleration, OffWithoutAGpuUnlessTheSettingSaysOtherwise) {
  struct Case {
    std::string_view setting;
    bool gpu;
    Acceleration expected;
  };
  const Case cases[] = {
      {"", true, Acceleration::EngineDefault}, {"", false, Acceleration::Off},
      {"never", true, Acceleration::Off},      {"never", false, Acceleration::Off},
      {"always", false, Acceleration::EngineDefault}, {"always", true, Acceleration::EngineDefault},
      {"sometimes", false, Acceleration::Off}, {"sometimes", true, Acceleration::EngineDefault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_acceleration(c.setting, c.gpu), c.expected) << '"' << c.setting << "\" gpu " << c.gpu;
  }
}

}  // namespace
}  // namespace app_lib
