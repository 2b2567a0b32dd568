// zt-chart's command line: one table of options, read by both the parser and --help, so that
// the two cannot drift apart.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "render/chart_session.h"

namespace zt::render {

// What a zt-chart run was asked for.
struct ChartArgs {
  SessionRequest session;
  std::string output;        // the output file, "-" for standard output
  std::string format;        // txt, svg, pdf, png, html, csv, json; empty: from the file name
  int width = 0;             // text strips of this many characters; 0: the chart's width
  bool cp437 = false;        // text in the bytes zt-timeline writes to a file
  std::string paper = "a4";  // pdf paper
  bool landscape = false;
  bool portrait = false;     // asked for upright paper (--one-page otherwise takes the better)
  bool onePage = false;      // pdf: the whole chart scaled onto one page
  int dpi = 96;              // png resolution
  bool numbers = false;      // ancestor numbers beside the names
  int markYear = 0;          // 0: none
  bool check = false;        // consistency warnings
  bool livingGiven = false;  // --living given; else the format's default (LivingDefault)
  std::string peopleFile;    // --people-file: one person a line
  bool print = false;        // the pdf to the print spooler
  bool help = false;
  bool version = false;
};

// One option: its name, what its argument looks like (empty for a switch), its help text,
// how it changes the arguments (an error text when the value will not do), a short name that
// does the same (-h, as every program takes it), if any, and the one format it is for, if it
// is for one (its help starts with it: "pdf: ...").
struct OptionSpec {
  std::string_view name;
  std::string_view argument;
  std::string_view help;
  std::string (*apply)(ChartArgs& args, std::string_view value);
  std::string_view alias = {};
  std::string_view format = {};
};

std::span<const OptionSpec> ChartOptionTable();

// The --help text, made from the table.
std::string ChartUsage();

// Reads the arguments (argv[0] excluded); returns an error text, empty when they will do.
[[nodiscard]] std::string ParseChartArgs(std::span<const std::string_view> args, ChartArgs& out);

// The output format: --format, else the output file's extension; empty when neither says.
std::string OutputFormat(const ChartArgs& args);

// How a format shows the living unless --living says: html and svg are made to be
// published, so they show names only; every other format shows them in full.
chart::LivingMode LivingDefault(std::string_view format);

// The people of --people-file added to args (one per line, blank lines and lines beginning
// with # skipped); an error text, empty when the file will do.
[[nodiscard]] std::string ReadPeopleFile(ChartArgs& args);

inline constexpr std::string_view kFormats[] = {"txt", "svg", "pdf", "png", "html", "csv", "json"};

}  // namespace zt::render

namespace zt::render {

// A paper size in points (1/72 inch), portrait.
struct PaperSize {
  std::string_view name;
  double width, height;
};
inline constexpr PaperSize kPapers[] = {{"a4", 595.28, 841.89},  {"letter", 612, 792},
                                        {"a3", 841.89, 1190.55}, {"a5", 419.53, 595.28},
                                        {"legal", 612, 1008},    {"tabloid", 792, 1224}};
const PaperSize* FindPaper(std::string_view name);

}  // namespace zt::render
