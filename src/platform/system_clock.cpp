// The system date.
#include "platform/system_clock.h"

#include <ctime>

namespace zt::platform {

// Reads the clock afresh on each call and converts it to local time, not UTC.
std::string SystemDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // A four-digit year needs 11 bytes: ten characters and the terminating null.
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

}  // namespace zt::platform
