// The system date and the timed waits after messages.
#pragma once

#include <string>

namespace zt::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date as mm-dd-yyyy.
  virtual std::string Date() = 0;
  // Waits the given number of seconds, or until a key is pressed, whichever comes first.
  // The key that ends the wait is taken, so it does not fall into the next field.
  virtual void Wait(int seconds) = 0;
};

}  // namespace zt::platform
