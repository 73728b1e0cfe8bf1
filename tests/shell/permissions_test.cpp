/*
 * Tests for the table of granted operations, the check of a request's key, window and origin
 * against it, and the configuration built for the app.
 */
#include <gtest/gtest.h>

#include <map>

#include "app_config.hpp"
#include "permissions.hpp"

namespace app_lib {
namespace {

TEST(Permissions, TableHoldsEveryFamilyAndItsCount) {
  std::map<std::string, int> per_family;
  // The expected family counts sum to 98, the size of the main capability's allowed set, so every
  // grant in the table is allowed.
  for (const Grant& g : granted_operations()) ++per_family[g.family];
  const std::map<std::string, int> expected = {{"dialog", 3}, {"event", 4}, {"fs", 3},    {"app", 8},
                                               {"image", 5},  {"menu", 22}, {"path", 8},  {"resources", 1},
                                               {"tray", 12},  {"webview", 4}, {"window", 28}};
  EXPECT_EQ(per_family, expected);
  EXPECT_EQ(main_capability().allowed.size(), 98u);
}

TEST(Permissions, ChecksKeyWindowAndOrigin) {
  const PermissionTable table = main_capability();
  // A source is the requesting window's label and whether its page came from the embedded files.
  const RequestSource main_local{"main", true};
  struct Case {
    std::string key;
    RequestSource source;
    bool allowed;
  };
  // Both the key and the window label must match exactly. "Dialog" in another case and "main2" are
  // refused, as is any window other than main or a page from outside the embedded files.
  const std::vector<Case> cases = {
      {"plugin:dialog|open", main_local, true},
      {"plugin:dialog|save", main_local, true},
      {"plugin:fs|read_file", main_local, true},
      {"plugin:fs|write_text_file", main_local, true},
      {"plugin:event|listen", main_local, true},
      {"plugin:window|title", main_local, true},
      {"plugin:window|set_title", main_local, false},  // changes the window: not granted
      {"plugin:window|close", main_local, false},
      {"plugin:fs|remove", main_local, false},
      {"plugin:shell|open", main_local, false},
      {"plugin:Dialog|open", main_local, false},
      {"plugin:dialog|open", {"main", false}, false},      // a page not from the embedded files
      {"plugin:dialog|open", {"settings", true}, false},   // another window
      {"plugin:dialog|open", {"main2", true}, false},
  };
  for (const Case& c : cases) {
    const auto refused = check_request(table, c.key, c.source);
    EXPECT_EQ(!refused.has_value(), c.allowed) << c.key << " " << c.source.window_label;
    if (refused) {
      // Every refusal carries the same wording, with the full key inserted.
      EXPECT_EQ(*refused, "Command " + c.key + " not allowed by ACL");
    }
  }
}

TEST(AppConfiguration, WindowAndIdentity) {
  const AssetTable assets;
  // The context keeps the address of assets, checked at the end of this test, so the table must
  // outlive the context.
  const AppContext context = build_app_context(assets);
  const WindowSettings& w = main_window(context);
  EXPECT_EQ(context.config.windows.size(), 1u);
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Quarn Plotch");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1440, 900));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(900, 600));
  EXPECT_TRUE(w.center);
  EXPECT_EQ(w.theme, "dark");
  EXPECT_FALSE(w.incognito);
  EXPECT_EQ(context.config.product_name, "Quarn Plotch");
  EXPECT_EQ(context.config.version, "0.3.3");
  // The version is packed as major*10000 + minor*100 + patch, so 0.3.3 gives 0 + 300 + 3 = 303.
  EXPECT_EQ(context.package.version.major * 10000 + context.package.version.minor * 100 + context.package.version.patch,
            303u);
  EXPECT_EQ(context.package.package_name, "quarn-plotch");
  EXPECT_EQ(context.default_window_icon.size(), 4096u);
  EXPECT_EQ(context.assets, &assets);

  // Three dot-separated lower-case labels.
  const std::string& id = context.config.app_identifier;
  EXPECT_EQ(std::count(id.begin(), id.end(), '.'), 2);
  // Two dots and only lower-case letters together give the three labels the comment above
  // describes.
  EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '.'; }));
}

TEST(AppConfiguration, SemverIsPlainMajorMinorPatch) {
  EXPECT_TRUE(parse_semver("0.3.3"));
  EXPECT_TRUE(parse_semver("10.20.30"));
  // Rejected here are a missing or extra part, pre-release and build suffixes, a leading zero,
  // non-digits, an empty part and an empty string.
  for (const char* bad : {"", "0.3", "0.3.3.0", "0.3.3-beta", "0.3.3+build", "01.3.3", "a.b.c", "0..3"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
}

}  // namespace
}  // namespace app_lib
