// The output stage of a chart request: the screen viewer for destination "D", otherwise the
// choice between regular print in vertical strips and sideways print; and SendPrinterCodes,
// which sends the user's printer control codes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "chart/chart_output.h"

namespace zt {
class FieldEditor;
struct Options;
namespace platform {
class Clock;
class Keyboard;
class Screen;
}  // namespace platform
}  // namespace zt

namespace zt::chart {

class OutputChannel;

// Sends printer sequence 1-4 of the options to the channel: each value 0-255 as one byte,
// nothing when the first value is 0 or less. Returns the channel's DOS error.
[[nodiscard]] int SendPrinterCodes(OutputChannel& channel, const Options& options, int sequence);

// Regular print of the chart in vertical strips of lineWidth columns, each strip a blank line,
// the scale, the rows from the last up to the first (so the scale closes it too) and a form
// feed; every line starts with leftMargin blanks and ends with lineEnd. Each piece goes to
// write, which returns a DOS error: the strips stop at the end of the strip where one failed.
[[nodiscard]] int WriteStrips(const Chart& chart, int leftMargin, int lineWidth,
                              std::string_view lineEnd,
                              const std::function<int(std::string_view)>& write);
// The same, each row's piece of a strip given by piece: row r's columns from `from` (0 the
// first) on, as the printer would get them (`text`, control bytes blanked), appended to line.
using StripPiece =
    std::function<void(std::string& line, int r, std::size_t from, std::string_view text)>;
[[nodiscard]] int WriteStrips(const Chart& chart, int leftMargin, int lineWidth,
                              std::string_view lineEnd,
                              const std::function<int(std::string_view)>& write,
                              const StripPiece& piece);

// Sideways printing in bitmap letters, given the chart rows that fit across the carriage in
// one pass (66 or 114).
class SidewaysOutput {
 public:
  virtual ~SidewaysOutput() = default;
  virtual void Print(const ChartOutputContext& context, int rowsPerPass) = 0;
};

class OutputStage final : public ChartOutput {
 public:
  // The screen and keyboard of the output question and the screen viewer; the clock of its
  // messages.
  struct Services {
    platform::Screen& screen;
    platform::Keyboard& keyboard;
    platform::Clock& clock;
  };

  // Without sideways printing (null), answers 2 and 3 say so and end the request.
  OutputStage(Services platform, const Options& options, FieldEditor& editor,
              SidewaysOutput* sideways = nullptr);

  void Run(const ChartOutputContext& context) override;

 private:
  void RegularPrint(const ChartOutputContext& context);
  // The strips; returns the channel's DOS error.
  [[nodiscard]] int PrintStrips(const ChartOutputContext& context, int leftMargin, int lineWidth);

  Services platform_;  // the part of the platform the stage uses
  const Options& options_;
  FieldEditor& editor_;
  SidewaysOutput* sideways_;
};

}  // namespace zt::chart
