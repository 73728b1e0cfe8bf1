/*
 * Decides whether the web view draws on the GPU, from a user setting and whether a render node
 * exists.
 */
#include "acceleration.hpp"

#include <algorithm>
#include <cctype>

namespace app_lib {

bool has_render_node(const std::vector<std::string>& dri_names) {
  constexpr std::string_view kPrefix = "renderD";
  return std::any_of(dri_names.begin(), dri_names.end(), [&](const std::string& name) {
    const std::string_view n(name);
    // At least one digit must follow the prefix: "renderD128" matches, while "renderD" and
    // "renderD1a" do not.
    return n.size() > kPrefix.size() && n.starts_with(kPrefix) &&
           std::all_of(n.begin() + static_cast<std::ptrdiff_t>(kPrefix.size()), n.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
  });
}

Acceleration choose_acceleration(std::string_view setting, bool gpu_present) {
  if (setting == "never") return Acceleration::Off;
  if (setting == "always") return Acceleration::EngineDefault;
  // Any other setting, the empty one included, follows GPU presence.
  return gpu_present ? Acceleration::EngineDefault : Acceleration::Off;
}

}  // namespace app_lib
