// zt-preview: renders a printer stream (what sideways printing sends to an Epson-compatible
// printer) into one PNG picture per sheet.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mapped_input.h"
#include "platform/version.h"
#include "preview/escp_interpreter.h"
#include "preview/png_writer.h"

namespace {

// Turns a recorded printer stream into numbered PNG pictures from the command line. The arguments
// are read first into paper settings, a resolution and two names; then the input is mapped and
// passed to Interpret, whose callback draws a finished page with RenderPage and stores it with
// WritePng. The callback shares the sheet counter, the error text and a failure flag with the code
// after it, which reports on them once Interpret has returned. The exit status is 2 for a bad
// command line, 1 when input or output fails, and 0 otherwise, even for a stream that was cut
// short.
constexpr const char* kUsage =
    "usage: zt-preview [--dpi N] [--pins 9|24] [--width INCHES] [--length INCHES]\n"
    "                  STREAM.prn OUTPREFIX\n"
    "Writes OUTPREFIX-1.png, OUTPREFIX-2.png, ... one picture per sheet.\n"
    "  --dpi N        pixels per inch of the pictures (default 150)\n"
    "  --pins 24      a 24-pin printer (line spacing in 1/180 inch); default 9 pins\n"
    "  --width W      paper width in inches (default 8.5; 14 for a wide carriage)\n"
    "  --length L     sheet length in inches (default 11)\n"
    "  --help, -h     show this text\n"
    "  --version      show the version\n";

// Accepts the text only if strtod consumes all of it: "10x" stops at the x and is refused, and an
// empty text leaves end at its start. NaN fails the range comparisons. The value is overwritten
// even when the result is false.
bool Number(const std::string& text, double low, double high, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zt::preview;
  std::vector<std::string> args(argv + 1, argv + argc);
  PaperSettings paper;
  int dpi = 150;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--version") {
      std::cout << zt::platform::VersionLine("zt-preview") << "\n";
      return 0;
    }
    if (a == "--dpi" || a == "--pins" || a == "--width" || a == "--length") {
      double v = 0;
      if (i + 1 >= args.size()) {
        std::cerr << "zt-preview: " << a << " needs a value\n" << kUsage;
        return 2;
      }
      // Moving i here consumes the value, so one that begins with a dash is not taken for an
      // option; a still refers to the option's own element.
      const std::string& value = args[++i];
      bool ok = false;
      if (a == "--dpi") {
        ok = Number(value, 10, 1440, v);
        dpi = static_cast<int>(v);
      } else if (a == "--pins") {
        ok = value == "9" || value == "24";
        paper.kind = value == "24" ? PrinterKind::kTwentyFourPin : PrinterKind::kNinePin;
      } else if (a == "--width") {
        ok = Number(value, 1, 40, v);
        // Inches become the stream's horizontal units: 8.5 inches at 720 units each give 6120.
        paper.width = static_cast<std::int64_t>(v * kUnitsPerInchX);
      } else {
        ok = Number(value, 1, 100, v);
        paper.length = static_cast<std::int64_t>(v * kUnitsPerInchY);
      }
      if (!ok) {
        std::cerr << "zt-preview: bad value for " << a << ": " << value << "\n";
        return 2;
      }
      continue;
    }
    // A lone "-" is too short to be an option and counts as a name.
    if (a.size() > 1 && a[0] == '-') {
      std::cerr << "zt-preview: unknown option " << a << "\n" << kUsage;
      return 2;
    }
    names.push_back(a);
  }
  if (names.size() != 2) {
    std::cerr << kUsage;
    return 2;
  }
  std::string error;
  const zt::platform::MappedInput input = zt::platform::MappedInput::Open(names[0], error);
  if (!error.empty()) {
    std::cerr << "zt-preview: cannot read " << names[0] << ": " << error << "\n";
    return 1;
  }
  // Each sheet is drawn and written as soon as the stream has moved past it, so memory
  // follows one sheet, not the whole stream.
  std::size_t n = 0;
  // After a failed write the callback ignores the remaining sheets, so error keeps the first
  // reason although Interpret runs on.
  bool failed = false;
  const Printout printout = Interpret(input.bytes(), paper, [&](Page&& page) {
    if (failed) return;
    const std::string path = names[1] + "-" + std::to_string(++n) + ".png";
    if (!WritePng(path, RenderPage(page, paper, dpi), error)) failed = true;
  });
  if (failed) {
    std::cerr << "zt-preview: " << error << "\n";
    return 1;
  }
  // From here on the messages are warnings: the sheets already written stand and the exit status
  // stays 0.
  if (printout.cut_short) std::cerr << "zt-preview: the stream ends inside a command\n";
  if (printout.page_limit)
    std::cerr << "zt-preview: stopped after " << paper.max_pages << " sheets\n";
  if (printout.crowded_pages > 0)
    std::cerr << "zt-preview: " << printout.crowded_pages
              << (printout.crowded_pages == 1 ? " sheet holds" : " sheets hold")
              << " more than a sheet can (over " << paper.max_dots_per_page << " dots or "
              << paper.max_text_per_page << " characters); the rest of it is left out\n";
  std::cout << n << (n == 1 ? " page" : " pages") << " written";
  if (n > 0)
    std::cout << " (" << names[1] << "-1.png"
              << (n > 1 ? " to " + names[1] + "-" + std::to_string(n) + ".png" : "") << ")";
  std::cout << "\n";
  return 0;
}
