/*
 * Declares the values built at startup: window and app settings with their defaults, a strict
 * version type and its parser, package details, the 32-pixel RGBA icon type, and AppContext, which
 * bundles them with a non-owning asset table pointer and the permission table.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_version.hpp"
#include "asset_table.hpp"
#include "permissions.hpp"

namespace app_lib {

struct WindowSettings {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";
  std::string title = "Quarn Plotch";
  int width = 1440;
  int height = 900;
  int min_width = 900;
  int min_height = 600;
  bool center = true;
  std::string theme = "dark";
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool drag_drop_enabled = true;  // the shell takes drops; the page never sees them
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool fullscreen = false;
  bool maximized = false;
};

struct AppConfig {
  std::string product_name = "Quarn Plotch";
  // Must parse as plain MAJOR.MINOR.PATCH, or build_app_context throws.
  std::string version = std::string(kAppVersion);
  std::string app_identifier = "com.vantrel.quarnplotch";
  // Empty by default; build_app_context adds one default WindowSettings, and main_window relies on
  // it being first.
  std::vector<WindowSettings> windows;
  std::vector<std::string> bundle_icons;
  std::string dev_url;
  std::string frontend_dist;
};

struct SemVer {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
};

// Plain "MAJOR.MINOR.PATCH"; no pre-release or build metadata.
std::optional<SemVer> parse_semver(const std::string& text);

struct PackageDetails {
  std::string name = "Quarn Plotch";
  SemVer version;
  std::string authors = "you";
  std::string description = "A whiteboard for quick hand-drawn diagrams.";
  std::string package_name = "quarn-plotch";
};

// make_default_icon draws its shape around a fixed centre of 16, half of this size.
constexpr int kIconSize = 32;
using WindowIcon = std::array<std::uint8_t, kIconSize * kIconSize * 4>;  // RGBA, 8 bits a channel

struct AppContext {
  AppConfig config;
  PackageDetails package;
  WindowIcon default_window_icon{};
  // Not owned; null until build_app_context points it at the caller's table.
  const AssetTable* assets = nullptr;
  PermissionTable permissions;
};

AppContext build_app_context(const AssetTable& assets);

const WindowSettings& main_window(const AppContext& context);

}  // namespace app_lib
