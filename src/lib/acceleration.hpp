#pragma once
// Whether the web view draws with the GPU. Without a GPU the graphics stack
// emulates one on the processor, which only makes drawing slower than the web
// engine's own software path.
#include <string>
#include <string_view>
#include <vector>

namespace app_lib {

enum class Acceleration { EngineDefault, Off };

// True when one of the names in /dev/dri is a render node ("renderD128"), the
// device through which a GPU draws for programs that do not own the display.
bool has_render_node(const std::vector<std::string>& dri_names);

// `setting` is PLOTCH_HARDWARE_ACCELERATION: "never" turns drawing on the GPU
// off, "always" leaves it to the web engine; unset (or anything else), it is
// off where the machine has no GPU to draw with.
Acceleration choose_acceleration(std::string_view setting, bool gpu_present);

}  // namespace app_lib
