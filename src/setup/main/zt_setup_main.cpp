// zt-setup: makes a ready working folder for zt-timeline and changes single options.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "setup/setup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zt::setup::RunSetup(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
