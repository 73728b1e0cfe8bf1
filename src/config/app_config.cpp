/*
 * Assembles the startup context: build_app_context fills an AppConfig with one default window, the
 * dev server address, the frontend folder and the bundle icon list, checks the compiled-in version
 * with parse_semver, and adds the capability table and a generated window icon. The context keeps
 * a pointer to the caller's asset table, so that table must outlive it. main_window reads the
 * first window, which build_app_context always adds.
 */
#include "app_config.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace app_lib {
namespace {

// A rounded teal tile with a white pen stroke.
WindowIcon make_default_icon() {
  // Pixels outside the rounded shape are skipped and keep this zero fill, so they stay fully
  // transparent.
  WindowIcon icon{};
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      std::uint8_t* px = &icon[static_cast<std::size_t>((y * kIconSize + x) * 4)];
      // Distance outside a 20-pixel square centred at 16: x = 3 gives |3.5 - 16| - 10 = 2.5, while
      // x = 10 gives 0.
      const double dx = std::max(0.0, std::abs(x + 0.5 - 16.0) - 10.0);
      const double dy = std::max(0.0, std::abs(y + 0.5 - 16.0) - 10.0);
      const double corner = std::sqrt(dx * dx + dy * dy);
      // Corners round with radius 5: pixel (0,0) has dx = dy = 5.5 and corner about 7.8, so it
      // stays transparent.
      if (corner > 5.0) continue;
      const bool stroke = std::abs((x - y)) <= 1 && x > 8 && x < 24;
      px[0] = stroke ? 255 : 20;
      px[1] = stroke ? 255 : 150;
      px[2] = stroke ? 255 : 140;
      // The outermost ring, with corner between 4 and 5, is half transparent.
      px[3] = corner > 4.0 ? 128 : 255;
    }
  }
  return icon;
}

}  // namespace

std::optional<SemVer> parse_semver(const std::string& text) {
  SemVer v;
  unsigned* parts[3] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    // An empty part or a part with a leading zero fails, so "1.02.3" is rejected while "1.0.3"
    // passes.
    if (p == end || (*p == '0' && p + 1 != end && p[1] != '.')) return std::nullopt;
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    if (ec != std::errc() || next == p) return std::nullopt;
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
  }
  // Anything after the patch number, as in "1.2.3-beta", fails.
  if (p != end) return std::nullopt;
  return v;
}

AppContext build_app_context(const AssetTable& assets) {
  AppContext context;
  context.config.windows.push_back(WindowSettings{});
  context.config.dev_url = "http://localhost:1420";
  context.config.frontend_dist = "../dist";
  context.config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                 "icons/icon.icns", "icons/icon.ico"};
  context.assets = &assets;
  const auto version = parse_semver(context.config.version);
  if (!version) throw std::logic_error("package version does not parse");
  context.package.version = *version;
  context.permissions = main_capability();
  context.default_window_icon = make_default_icon();
  return context;
}

const WindowSettings& main_window(const AppContext& context) {
  return context.config.windows.front();
}

}  // namespace app_lib
