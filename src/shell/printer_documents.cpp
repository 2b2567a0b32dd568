// The chart as documents.
#include "shell/printer_documents.h"

#include "database/database.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "preview/escp_interpreter.h"
#include "preview/png_writer.h"
#include "render/cairo_chart.h"
#include "render/chart_checks.h"
#include "render/chart_formats.h"
#include "render/chart_options.h"
#include "render/chart_session.h"

namespace zt {
namespace {

// Fine enough for the 1/240-inch dots of the short letters, small enough for many sheets.
constexpr int kSheetDpi = 180;

}  // namespace

chart::PrinterDocument RenderedDocuments::Chart(const chart::Chart& chart,
                                                const chart::ChartSettings& settings) {
  // zt-chart's own run over the working folder, with zt-chart's paper (A4 upright): the
  // chart read again, as a reader beside this program, for the same person and answers.
  render::ChartArgs args;
  args.session.dir = platform_.dos.HostPath(".");
  args.session.person = std::to_string(settings.rootPerson);
  args.session.answers = chart::AnswersOf(settings);
  args.session.rows = chart.rows.RowCount();
  args.session.today = platform_.clock.Date();
  try {
    const render::DrawnChart drawn = render::DrawBatchChart(args.session);
    // Marked as zt-chart marks them without --check: the years no life can hold.
    std::vector<render::ChartWarning> warnings = render::CheckChart(drawn);
    std::erase_if(warnings, [](const render::ChartWarning& w) { return !w.impossible; });
    render::PrintedChart printed = render::ChartForPrinter(drawn, args, warnings);
    return {std::move(printed.title), std::move(printed.pdf), {}};
  } catch (const render::ChartFailure& failure) {
    return {{}, {}, std::string("The chart could not be made into a PDF: ") + failure.what()};
  }
}

chart::PrinterDocument RenderedDocuments::Sheets(std::string_view stream, bool wide,
                                                 const chart::ChartSettings& settings) {
  database_.XCODE = settings.rootPerson;
  database_.ReadPerson();
  const std::string name =
      database_.STAT == 0 ? TrimRight(database_.PersonRecord.Get(database::Person::name)) : "";
  chart::PrinterDocument document;
  document.title = "Ancestors of " + Cp437ToUtf8(name);
  preview::PaperSettings paper;
  if (wide) paper.width = 14 * preview::kUnitsPerInchX + preview::kUnitsPerInchX / 2;
  // Only the 24-pin letters use the 24-dot bit image, and only a 24-pin printer's line
  // spacing units read them right.
  if (stream.find("\x1b*") != std::string_view::npos) {
    paper.kind = preview::PrinterKind::kTwentyFourPin;
  }
  try {
    render::SheetsPdf pdf(document.title, kSheetDpi);
    preview::Interpret(stream, paper, [&](preview::Page&& page) {
      const preview::GreyImage image = preview::RenderPage(page, paper, kSheetDpi);
      pdf.Add(image.width, image.height, image.pixels);
    });
    document.pdf = pdf.Finish();
    if (document.pdf.empty()) document.problem = "The sideways print put nothing on paper.";
  } catch (const render::ChartFailure& failure) {
    document.problem = std::string("The sheets could not be made into a PDF: ") + failure.what();
  }
  return document;
}

}  // namespace zt
