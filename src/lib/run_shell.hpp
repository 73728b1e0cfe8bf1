#pragma once
#include <string>
#include <vector>

#include "app_config.hpp"

namespace app_lib {

// Builds the application context on a thread of its own with an 8 MiB stack.
// Answers 0 with `out` filled, or 101 after writing the reason to standard error.
int build_context_on_thread(const AssetTable& assets, AppContext& out);

// The whole start-up and run; answers the exit status (0, or 101 when the
// program cannot start).
int run_shell(std::vector<std::string> args);

}  // namespace app_lib
