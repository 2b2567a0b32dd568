// The clock of a program that no person watches: the system date, and waits that return at
// once (a batch run has nobody to read the message it would pause on).
#pragma once

#include <string>

#include "platform/clock.h"

namespace zt::platform {

// Today's local date as mm-dd-yyyy.
std::string SystemDate();

class BatchClock final : public Clock {
 public:
  std::string Date() override { return SystemDate(); }
  void Wait(int) override {}
};

}  // namespace zt::platform
