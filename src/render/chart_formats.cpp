// The formats and the output.
#include "render/chart_formats.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "render/cairo_chart.h"
#include "render/html_page.h"
#include "render/picture.h"
#include "render/svg_chart.h"
#include "render/table_chart.h"
#include "render/text_chart.h"

namespace zt::render {
namespace {}  // namespace

namespace {

// Produces the bytes of a chart in the format asked for, and delivers a PDF to the print spooler.
// RenderChart makes text, CSV and JSON straight from the drawn chart and lays out a Picture for
// the other formats; PdfOf then settles the paper, with FitOnePage's help when the whole chart
// goes on one page. Printing takes its own path: PdfSpooler finds the command, ChartForPrinter
// makes the title and the PDF, and PrintPdf hands them over. Failures leave as ChartFailure, while
// remarks for the user are appended to a notes list that may be null.
constexpr double kReadable = 6;  // points: the smallest names a page should print

// The paper as it lies for the whole picture on one page, and the scale of it there.
std::pair<PdfLayout, double> OnePageLayout(const Picture& picture, const PaperSize& paper,
                                           const ChartArgs& args) {
  PdfLayout upright{paper.width, paper.height, true};
  PdfLayout sideways{paper.height, paper.width, true};
  const double up = OnePageScale(picture, upright.width, upright.height);
  const double side = OnePageScale(picture, sideways.width, sideways.height);
  // Landscape wins outright, portrait rules out turning, and with neither the larger scale
  // decides. Equal scales stay upright because the comparison is strict.
  if (args.landscape || (!args.portrait && side > up)) return {sideways, side};
  return {upright, up};
}

std::string Points(double size) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", size);
  return text;
}

}  // namespace

OnePagePaper FitOnePage(const Picture& picture, const ChartArgs& args) {
  // A name FindPaper doesn't know gives null, and the first paper of kPapers stands in for it,
  // here and in the note.
  const PaperSize* paper = FindPaper(args.paper);
  const auto [layout, scale] = OnePageLayout(picture, paper ? *paper : kPapers[0], args);
  OnePagePaper out{layout.width, layout.height, {}};
  // The scale shrinks the names along with the picture, so this product is their printed size.
  // Exactly 6 pt still counts as readable and leaves the note empty.
  const double size = scale * Picture::kNameSize;
  if (size >= kReadable) return out;
  out.note = "on one page of " + std::string(paper ? paper->name : kPapers[0].name) +
             " the names are " + Points(size) + " pt, too small to read";
  // The smallest paper that keeps them at 6 pt, by area.
  const PaperSize* larger = nullptr;
  double larger_size = 0;
  for (const PaperSize& other : kPapers) {
    // Each paper is tried with its own best turn, under the same landscape or portrait wish,
    // because the better direction may differ between papers.
    const double other_size = OnePageLayout(picture, other, args).second * Picture::kNameSize;
    if (other_size >= kReadable &&
        (!larger || other.width * other.height < larger->width * larger->height)) {
      larger = &other;
      larger_size = other_size;
    }
  }
  if (larger) {
    out.note += "; --paper " + std::string(larger->name) + " gives " + Points(larger_size) + " pt";
  } else {
    // The last entry is taken for the largest paper, so kPapers must end with it.
    const PaperSize& largest = kPapers[std::size(kPapers) - 1];
    out.note += "; even --paper " + std::string(largest.name) + " gives " +
                Points(OnePageLayout(picture, largest, args).second * Picture::kNameSize) +
                " pt: without --one-page the chart is printed on sheets at full size";
  }
  return out;
}

// The PDF of the picture on the paper asked for; --one-page's note (names too small) to notes.
std::string PdfOf(const Picture& picture, const ChartArgs& args, std::vector<std::string>* notes) {
  const PaperSize* paper = FindPaper(args.paper);
  PdfLayout layout;
  // An unknown paper keeps the sizes PdfLayout starts with.
  layout.width = paper ? paper->width : layout.width;
  layout.height = paper ? paper->height : layout.height;
  if (args.landscape) std::swap(layout.width, layout.height);
  if (args.onePage) {
    const OnePagePaper fit = FitOnePage(picture, args);
    // FitOnePage has already turned the paper, so its sizes replace the ones swapped above;
    // swapping after this would turn it twice.
    layout.width = fit.width;
    layout.height = fit.height;
    layout.onePage = true;
    if (notes && !fit.note.empty()) notes->push_back(fit.note);
  }
  return PdfChart(picture, layout);
}

std::string RenderChart(const DrawnChart& drawn, const ChartArgs& args, const std::string& format,
                        const std::vector<ChartWarning>& warnings,
                        std::vector<std::string>* notes) {
  // The three formats without a picture return before one is laid out, so they add no notes.
  if (format == "txt") return TextChart(drawn, args.width, args.cp437);
  if (format == "csv") return CsvChart(drawn);
  if (format == "json") return JsonChart(drawn);
  const bool drawn_here = format == "pdf" || format == "png";
  const Picture picture(drawn, PictureOptions{args.numbers, args.markYear, warnings, drawn_here});
  if (notes && !picture.FontNote().empty()) notes->push_back(picture.FontNote());
  if (format == "svg") return SvgChart(picture);
  if (format == "html") return HtmlChart(picture);
  if (format == "png") return PngChart(picture, args.dpi);
  if (format == "pdf") return PdfOf(picture, args, notes);
  // The 2 agrees with the exit status the usage text gives for wrong arguments.
  throw ChartFailure("the format " + format + " is not available", 2);
}

PrintedChart ChartForPrinter(const DrawnChart& drawn, const ChartArgs& args,
                             const std::vector<ChartWarning>& warnings,
                             std::vector<std::string>* notes) {
  const Picture picture(drawn, PictureOptions{args.numbers, args.markYear, warnings, true});
  std::string pdf = PdfOf(picture, args, notes);
  if (notes && !picture.FontNote().empty()) notes->push_back(picture.FontNote());
  return PrintedChart{picture.Title(), std::move(pdf)};
}

platform::SpoolerCommand PdfSpooler() {
  // getenv gives null when PATH is unset, so an empty string is passed on instead.
  const char* path = std::getenv("PATH");
  std::optional<platform::SpoolerCommand> spooler = platform::FindSpooler(path ? path : "");
  if (!spooler) {
    throw ChartFailure("no print spooler (lp or lpr) was found; write the chart with -o FILE.pdf",
                       1);
  }
  // A PDF is no raw printer stream: the spooler's filters must see it.
  return platform::ForDocument(*spooler, "");
}

std::string PrintPdf(const platform::SpoolerCommand& spooler, const PrintedChart& chart) {
  const std::string retry = "; write the chart with -o FILE.pdf";
  // PdfSpooler prepared the command with an empty title, as no chart was at hand there; here the
  // job gets the title of its chart.
  switch (platform::SendToSpooler(platform::ForDocument(spooler, chart.title), chart.pdf)) {
    case platform::SpoolOutcome::kTaken:
      return "Sent to the printer spooler (" + spooler.name + ").";
    case platform::SpoolOutcome::kRefused:
      throw ChartFailure("the print spooler (" + spooler.name + ") refused the chart" + retry, 1);
    // Leaves the switch for the throw below, which an outcome without a case of its own would
    // reach too.
    case platform::SpoolOutcome::kTimedOut:
      break;
  }
  throw ChartFailure("the print spooler (" + spooler.name + ") did not take the chart within " +
                         std::to_string(platform::SpoolPrinters::kHandOverLimit.count() / 1000) +
                         " s" + retry,
                     1);
}

}  // namespace zt::render
