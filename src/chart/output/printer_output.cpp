// The output stage and regular print.
#include "chart/output/printer_output.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "chart/fault_message.h"
#include "chart/output/screen_viewer.h"
#include "chart/output_channel.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"

namespace zt::chart {
namespace {

// Answers are 16-bit numbers: a typed value beyond that range counts as its nearest end.
int Clamp16(std::int32_t value) {
  return std::clamp<std::int32_t>(value, -32768, 32767);
}

// A byte below 32 in a chart row came from the data (a name, an events line): sent raw it would
// be a printer command, so it goes out as a blank, as sideways printing draws it. The codes the
// program sends itself (printer sequences, line ends, form feeds) never pass through here.
void AppendAsText(std::string& line, std::string_view row_part) {
  // The cast matters where char is signed: box piece 196 would be negative there, count as below
  // 32 and turn into a blank.
  for (const char c : row_part) line += static_cast<unsigned char>(c) < 32 ? ' ' : c;
}

}  // namespace

// A sequence number outside 1-4 writes nothing and returns 0, which a caller cannot tell from
// success.
int SendPrinterCodes(OutputChannel& channel, const Options& options, int sequence) {
  const std::array<int, 7>* codes = nullptr;
  switch (sequence) {
    case 1:
      codes = &options.PrinterSequence1;
      break;
    case 2:
      codes = &options.PrinterSequence2;
      break;
    case 3:
      codes = &options.PrinterSequence3;
      break;
    case 4:
      codes = &options.PrinterSequence4;
      break;
    default:
      return 0;
  }
  // Only the first value switches a sequence off; a later 0 is sent as a byte. 27, 15, 256, -1, 0,
  // 0, 0 goes out as five bytes: 27, 15, 0, 0, 0.
  if ((*codes)[0] <= 0) return 0;
  std::string bytes;
  for (const int value : *codes) {
    // 256 and above stand for no code.
    if (value >= 0 && value <= 255) bytes += static_cast<char>(value);
  }
  return channel.Write(bytes);
}

// Keeps references and pointers without owning them, so the options, the editor and both optional
// helpers must outlive the stage.
OutputStage::OutputStage(Services platform, const Options& options, FieldEditor& editor,
                         SidewaysOutput* sideways, PrinterDocuments* documents)
    : platform_(platform),
      options_(options),
      editor_(editor),
      sideways_(sideways),
      documents_(documents) {}

// Destination "D" goes to the viewer and returns; anything else asks for the kind of print. The
// answer and the kind of printer together then choose between sideways or regular print, as
// printer codes or as a PDF.
void OutputStage::Run(const ChartOutputContext& context) {
  platform::Screen& screen = platform_.screen;
  for (int i = 0; i < 6; ++i) screen.LineEnd();
  if (context.OutputDestination == "D") {
    screen.Clear();
    ScreenViewer viewer(screen, platform_.keyboard);
    viewer.Run(context.chart);
    return;
  }
  screen.PrintAt(16, 1,
                 "1=regular print  2=sideways on Epson compatible  3 = sideways wide carriage");
  editor_.Edit(16, 78, "1");
  if (editor_.EditResult == edit_result::kQuit) return;
  const std::string answer = Upper(editor_.EditText);
  // Found before the branches because both sideways and regular print can go out as a document.
  const int document_port = DocumentPort(context);
  if (answer == "3" || answer == "2") {
    // Tested ahead of the document port, since SidewaysDocument uses sideways_ without a test of
    // its own.
    if (sideways_ == nullptr) {
      screen.Locate(18, 1);
      screen.Beep();
      screen.Print("Sideways printing is not available in this version.");
      platform_.clock.Wait(3);
      return;
    }
    if (document_port != 0) {
      SidewaysDocument(context, answer == "3" ? 114 : 66, document_port);
      return;
    }
    sideways_->Print(context, answer == "3" ? 114 : 66);
    return;
  }
  if (document_port != 0) {
    // The strips' questions (print, margin, width) are the printer's own here: its PDF pages.
    screen.PrintAt(18, 1, "The printer takes documents: the chart goes to it as a PDF.");
    screen.Present();
    // A port other than 0 already proves that documents_ and the settings are not null.
    SendDocument(context, document_port, documents_->Chart(context.chart, *context.settings),
                 "the chart as a PDF");
    return;
  }
  // Any answer other than 2 or 3 ends up here, not just 1.
  RegularPrint(context);
}

// Gives 0, meaning printer codes, unless documents and settings are both there, the channel is
// named exactly LPT1: or LPT2:, and that port's queue takes documents.
int OutputStage::DocumentPort(const ChartOutputContext& context) {
  if (documents_ == nullptr || context.settings == nullptr) return 0;
  const std::string& name = context.channel.Name();
  const int port = name == "LPT1:" ? 1 : name == "LPT2:" ? 2 : 0;
  if (port == 0) return 0;
  return platform_.printers.Queue(port) == platform::QueueKind::kDocument ? port : 0;
}

void OutputStage::SidewaysDocument(const ChartOutputContext& context, int rowsPerPass, int port) {
  // The stream is held and drawn as the sheets a dot-matrix printer would print.
  OutputChannel held(platform_.dos);
  held.Hold();
  // The copied context differs only in its channel, so the sideways print runs as usual while its
  // bytes collect in held.
  sideways_->Print(ChartOutputContext{context.chart, held, context.lineEnd,
                                      context.OutputDestination, context.settings},
                   rowsPerPass);
  const std::string stream = held.TakeHeld();
  if (stream.empty()) return;  // a quit before printing: nothing to send
  // 114 rows per pass means a wide carriage, 66 a normal one.
  SendDocument(context, port, documents_->Sheets(stream, rowsPerPass > 66, *context.settings),
               "the sideways sheets as a PDF");
}

void OutputStage::SendDocument(const ChartOutputContext& context, int port,
                               const PrinterDocument& document, std::string_view what) {
  platform::Screen& screen = platform_.screen;
  screen.LineEnd();
  // An empty pdf marks the failure. Returning here leaves the channel open and sends nothing to
  // the port.
  if (document.pdf.empty()) {
    screen.Beep();
    screen.Print(Utf8ToCp437(document.problem).value_or("The PDF could not be made."));
    screen.LineEnd();
    screen.Print("Nothing was printed.");
    platform_.clock.Wait(3);
    return;
  }
  // The port's job of printer codes stays empty; closed now, it prints nothing.
  (void)context.channel.Close();
  screen.Print(platform_.printers.PrintDocument(port, document.title, document.pdf));
  screen.LineEnd();
  screen.Print("It went as " + std::string(what) + ": this printer takes documents.");
  screen.LineEnd();
  platform_.clock.Wait(2);
}

void OutputStage::RegularPrint(const ChartOutputContext& context) {
  platform::Screen& screen = platform_.screen;
  const int L = context.chart.L;
  screen.PrintAt(18, 1, "line length is " + FormatNumber(L) + " characters.");
  screen.PrintAt(20, 1, "(R)egular print or (C)ompressed print or (U)nchanged or (Q)uit  ");
  // A chart wider than 80 columns suggests compressed print; the user can still choose otherwise.
  editor_.Edit(20, 70, L > 80 ? "C" : "R");
  if (editor_.EditResult == edit_result::kQuit) return;
  const std::string choice = Upper(editor_.EditText);
  // Stays 132 for compressed, unchanged and any unlisted answer; only R narrows it to 80.
  int width = 132;
  int error = 0;
  if (choice == "R") {
    if (options_.PrinterSequence1[0] > 0) error = SendPrinterCodes(context.channel, options_, 1);
    width = 80;
  } else if (choice == "C") {
    if (options_.PrinterSequence2[0] > 0) error = SendPrinterCodes(context.channel, options_, 2);
  } else if (choice == "Q") {
    return;
  }
  // If the printer codes could not be written, the chart is not tried and the margin questions are
  // skipped.
  if (error != 0) {
    screen.Locate(23, 1);
    ReportFault(screen, platform_.clock, "Cannot write to " + context.channel.Name(), error);
    return;
  }

  screen.PrintAt(21, 1, "Left margin to be how many characters? ");
  editor_.Edit(21, 45, "2 ");
  if (editor_.EditResult == edit_result::kQuit) return;
  int leftMargin = Clamp16(DecimalAnswer(editor_.EditText));
  // Only a negative answer is replaced; 0 stands and gives no margin. WriteStrips needs this, as
  // it turns the margin into an unsigned length.
  if (leftMargin < 0) leftMargin = 1;

  screen.PrintAt(22, 1, "Print how many characters on each line? ");
  // Suggests what the margin leaves of the line: with margin 2 that is 78 for regular print and
  // 130 for compressed.
  editor_.Edit(22, 45, std::to_string(width - leftMargin) + "  ");
  if (editor_.EditResult == edit_result::kQuit) return;
  int lineWidth = Clamp16(DecimalAnswer(editor_.EditText));
  // Also catches 0 and negative answers, with which the strips would never advance to the chart's
  // end.
  if (lineWidth < 10) lineWidth = 75;

  if (const int failed = PrintStrips(context, leftMargin, lineWidth); failed != 0) {
    screen.Locate(23, 1);
    ReportFault(screen, platform_.clock, "Cannot write to " + context.channel.Name(), failed);
  }
}

int OutputStage::PrintStrips(const ChartOutputContext& context, int leftMargin, int lineWidth) {
  OutputChannel& channel = context.channel;
  return WriteStrips(context.chart, leftMargin, lineWidth, context.lineEnd,
                     [&](std::string_view bytes) { return channel.Write(bytes); });
}

// Plain form: passes a piece that appends the text unchanged, so both forms share one layout.
int WriteStrips(const Chart& chart, int leftMargin, int lineWidth, std::string_view lineEnd,
                const std::function<int(std::string_view)>& write) {
  return WriteStrips(
      chart, leftMargin, lineWidth, lineEnd, write,
      [](std::string& line, int, std::size_t, std::string_view text) { line += text; });
}

// Expects leftMargin of at least 0 and lineWidth above 0. Lines are built one at a time and handed
// to write, and the result is 0 or the first error that write returned.
int WriteStrips(const Chart& chart, int leftMargin, int lineWidth, std::string_view lineEnd,
                const std::function<int(std::string_view)>& write, const StripPiece& piece) {
  const std::string margin(static_cast<std::size_t>(leftMargin), ' ');
  std::string line;
  std::string text;
  int stripStart = 0;
  int error = 0;
  auto put = [&](std::string_view bytes) {
    const int failed = write(bytes);
    // Keeps the first error; the rest of the strip is still offered to write, but later results do
    // not replace it.
    if (error == 0) error = failed;
  };
  for (;;) {
    auto put_row = [&](int r) {
      const std::string& row = chart.rows.Row(r);
      line = margin;
      // A row that ends before this strip gives just the margin and the line end, without a call
      // to piece. The test also keeps substr from throwing on a start beyond the row's end.
      if (const auto from = static_cast<std::size_t>(stripStart); from < row.size()) {
        text.clear();
        AppendAsText(text, std::string_view(row).substr(from, static_cast<std::size_t>(lineWidth)));
        piece(line, r, from, text);
      }
      line += lineEnd;
      put(line);
    };
    line = " ";
    line += lineEnd;
    put(line);
    // Rows 1 and 2 open the strip and come again at the end of the loop below: with R = 40 a strip
    // has 42 rows after its blank line.
    put_row(1);
    put_row(2);
    for (int r = chart.R; r >= 1; --r) put_row(r);
    put("\f");
    // A failed write fails every later one: stop at the end of the strip.
    if (error != 0) return error;
    // With L = 200 and lineWidth = 78, strips start at 0, 78 and 156, and 156 + 78 reaches past
    // 200, so three are printed. With L = 156 the second strip ends exactly at the edge and no
    // empty third one follows.
    if (stripStart + lineWidth >= chart.L) return 0;
    stripStart += lineWidth;
  }
}

}  // namespace zt::chart
