// The chart's message for a file or device that failed: what failed, the DOS error number and
// what it means, with a beep and a timed pause, after which the program goes on.
#pragma once

#include <string>
#include <string_view>

namespace zt::platform {
class Clock;
class Screen;
}  // namespace zt::platform

namespace zt::chart {

// "disk full", "access denied", ...; empty for an error without a known meaning.
std::string_view DosErrorMeaning(int error);
// "<what> - error 61 (disk full)"
std::string FaultText(std::string_view what, int error);
// Prints the fault text at the cursor with a line end, beeps and waits.
void ReportFault(platform::Screen& screen, platform::Clock& clock, std::string_view what, int error,
                 int seconds = 3);

}  // namespace zt::chart
