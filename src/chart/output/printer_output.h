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
class Dos;
class Keyboard;
class Printers;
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

// The chart as a document, for a printer whose spooler renders documents itself (a driverless
// office printer, a PDF printer), which prints printer codes as a blank sheet.
struct PrinterDocument {
  std::string title;    // of the print job (UTF-8): "Ancestors of ..."
  std::string pdf;      // empty when it could not be made ...
  std::string problem;  // ... and why (UTF-8)
};

class PrinterDocuments {
 public:
  virtual ~PrinterDocuments() = default;
  // The chart as zt-chart prints it: the same person, answers and rows.
  virtual PrinterDocument Chart(const Chart& chart, const ChartSettings& settings) = 0;
  // The sheets a sideways print's printer stream puts on paper, as pages; wide: the stream
  // was made for a wide carriage.
  virtual PrinterDocument Sheets(std::string_view stream, bool wide,
                                 const ChartSettings& settings) = 0;
};

class OutputStage final : public ChartOutput {
 public:
  // The screen and keyboard of the output question and the screen viewer; the clock of its
  // messages; the DOS layer and the printers that a print goes to.
  struct Services {
    platform::Screen& screen;
    platform::Keyboard& keyboard;
    platform::Clock& clock;
    platform::Dos& dos;
    platform::Printers& printers;
  };

  // Without sideways printing (null), answers 2 and 3 say so and end the request. Without
  // documents (null), every printer gets the printer codes.
  OutputStage(Services platform, const Options& options, FieldEditor& editor,
              SidewaysOutput* sideways = nullptr, PrinterDocuments* documents = nullptr);

  void Run(const ChartOutputContext& context) override;

 private:
  void RegularPrint(const ChartOutputContext& context);
  // The port (1 or 2) of a printer that takes documents, when the chart goes to one; else 0.
  int DocumentPort(const ChartOutputContext& context);
  void SidewaysDocument(const ChartOutputContext& context, int rowsPerPass, int port);
  // Sends the document in place of the port's job of printer codes and tells the user.
  void SendDocument(const ChartOutputContext& context, int port, const PrinterDocument& document,
                    std::string_view what);
  // The strips; returns the channel's DOS error.
  [[nodiscard]] int PrintStrips(const ChartOutputContext& context, int leftMargin, int lineWidth);

  Services platform_;  // the part of the platform the stage uses
  const Options& options_;
  FieldEditor& editor_;
  SidewaysOutput* sideways_;
  PrinterDocuments* documents_;
};

}  // namespace zt::chart
