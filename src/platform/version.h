// The version of the programs, set once in the build (project() in CMakeLists.txt).
#pragma once

#include <string>
#include <string_view>

namespace zt::platform {

// The one line --version prints: the program's name and the version, "zt-setup 1.0.0".
std::string VersionLine(std::string_view program);

}  // namespace zt::platform
