// Messages for failed files and devices.
#include "chart/fault_message.h"

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace zt::chart {

// Builds and shows the message for a failed file or device. ReportFault prints what FaultText
// composes, and FaultText takes its bracketed words from DosErrorMeaning. An error number without
// a known meaning gives an empty view, and the message then ends with the number alone.
std::string_view DosErrorMeaning(int error) {
  namespace e = platform::dos_error;
  switch (error) {
    case e::kDiskFull:
      return "disk full";
    case e::kPermissionDenied:
      return "permission denied";
    case e::kPathFileAccess:
      return "access denied";
    case e::kPathNotFound:
      return "path not found";
    case e::kFileNotFound:
      return "file not found";
    case e::kBadFileName:
      return "bad file name";
    case e::kDeviceIoError:
      return "device I/O error";
    case e::kDeviceFault:
      return "device fault";
    case e::kDeviceTimeout:
      return "device timeout";
    case e::kDriveNotReady:
      return "drive not ready";
    case e::kFileAlreadyOpen:
      return "file already open";
    default:
      return {};
  }
}

std::string FaultText(std::string_view what, int error) {
  std::string text(what);
  text += " - error";
  text += FormatNumber(error);
  // Error 61 adds "(disk full)"; without a meaning the brackets are left out too, so no empty pair
  // is printed.
  if (const std::string_view meaning = DosErrorMeaning(error); !meaning.empty()) {
    text += '(';
    text += meaning;
    text += ')';
  }
  return text;
}

void ReportFault(platform::Screen& screen, platform::Clock& clock, std::string_view what, int error,
                 int seconds) {
  screen.Beep();
  screen.Print(FaultText(what, error));
  screen.LineEnd();
  // The wait comes last, so the message is already printed while the program pauses.
  clock.Wait(seconds);
}

}  // namespace zt::chart
