/*
 * Joins the given name and ZT_VERSION_NUMBER with one blank, adding no newline.
 */
#include "platform/version.h"

#include "platform/version_number.h"

namespace zt::platform {

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + ZT_VERSION_NUMBER;
}

}  // namespace zt::platform
