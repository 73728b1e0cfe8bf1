#include <string>
#include <vector>

#include "run_shell.hpp"

// executable_main: the whole entry point.
int main(int argc, char** argv) {
  return app_lib::run_shell(std::vector<std::string>(argv, argv + argc));
}
