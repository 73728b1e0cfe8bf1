/*
 * Checks the perfect-hash builder. For several key counts, every key must look up to its own slot,
 * and the layout's order entry at that slot must give back the key's index. An empty table must
 * find nothing.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "phf.hpp"

namespace {

TEST(PerfectHash, EveryKeyGetsItsOwnSlotAndOthersMiss) {
  for (std::size_t n : {1u, 2u, 5u, 20u, 57u}) {
    std::vector<std::string> owned;
    for (std::size_t i = 0; i < n; ++i) owned.push_back("/assets/file-" + std::to_string(i) + ".js");
    std::vector<std::string_view> keys(owned.begin(), owned.end());
    const auto layout = app_lib::phf::build(keys);
    // One displacement per five keys, rounded up: 57 keys give (57 + 4) / 5 = 12, and 1 key gives
    // 1.
    EXPECT_EQ(layout.displacements.size(), (n + 4) / 5);
    std::set<std::size_t> slots;
    for (std::size_t i = 0; i < n; ++i) {
      const auto slot = app_lib::phf::lookup(keys[i], layout.seed, layout.displacements, n);
      ASSERT_TRUE(slot);
      EXPECT_EQ(layout.order[*slot], i) << keys[i];
      slots.insert(*slot);
    }
    EXPECT_EQ(slots.size(), n);
  }
}

TEST(PerfectHash, EmptyTableFindsNothing) {
  const auto layout = app_lib::phf::build({});
  EXPECT_FALSE(app_lib::phf::lookup("/index.html", layout.seed, layout.displacements, 0));
}

}  // namespace
