// zt-setup: makes a ready working folder for zt-timeline and changes single options.

#include <iostream>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zt::setup::RunSetup(args, std::cout, std::cerr, zt::platform::StderrIsTerminal());
}
