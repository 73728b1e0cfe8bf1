#include <unistd.h>

#include <string>
#include <vector>

#include "acceleration.hpp"
#include "gtk_parts.hpp"

namespace app_lib::gtk {

bool has_gpu_device() {
  constexpr const char* kDevices = "/dev/dri";
  GDir* dir = g_dir_open(kDevices, 0, nullptr);
  if (!dir) return false;
  std::vector<std::string> usable;
  while (const gchar* name = g_dir_read_name(dir)) {
    // A node the user may not open (not in its group) leaves the graphics stack without a GPU all the same.
    gchar* path = g_build_filename(kDevices, name, nullptr);
    if (access(path, R_OK | W_OK) == 0) usable.emplace_back(name);
    g_free(path);
  }
  g_dir_close(dir);
  return has_render_node(usable);
}

}  // namespace app_lib::gtk
