// zt-chart: the timeline chart of a working folder drawn without the keyboard, into text,
// pictures, a web page or a table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/host_files.h"
#include "platform/signal_cleanup.h"
#include "platform/version.h"
#include "render/chart_checks.h"
#include "render/chart_formats.h"
#include "render/chart_options.h"
#include "render/chart_session.h"
#include "render/font_cache_leaks.h"
#include "render/output_guard.h"
#include "serve/web_server.h"

namespace {

int Usage(const std::string& error) {
  std::fprintf(stderr, "zt-chart: %s\n(zt-chart --help lists the options)\n", error.c_str());
  return 2;
}

bool WriteStdout(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
         std::fflush(stdout) == 0;
}

// The output as a user named it: through a link to its file, into a pipe or device, never
// parting a hard link. A test holds the program here (ZT_CHART_TEST_HOLD=output), the output
// written aside and synced, until a signal ends it.
zt::platform::ReplaceOptions OutputOptions() {
  zt::platform::ReplaceOptions options;
  options.userOutput = true;
  const char* hold = std::getenv("ZT_CHART_TEST_HOLD");
  if (hold != nullptr && std::string_view(hold) == "output") {
    options.beforeRename = [](const std::string&) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    };
  }
  return options;
}

// What a run tells on standard error once its chart is drawn: what was left out, the checks'
// warnings (with --check) or the count of the wrong dates; 1 when the output may not be
// written where it was asked.
int Report(const zt::render::DrawnChart& drawn, const zt::render::ChartArgs& args) {
  using namespace zt::render;
  if (const std::string cut = CutNote(drawn); !cut.empty()) {
    std::fprintf(stderr, "zt-chart: %s%s\n", cut.c_str(),
                 args.session.rows > 0 ? "; a larger --rows shows more" : "");
  }
  if (drawn.living == zt::chart::LivingMode::kHide && drawn.livingHidden > 0) {
    std::fprintf(stderr, "zt-chart: %s\n", LivingNote(drawn).c_str());
  }
  if (args.output != "-" && !args.output.empty()) {
    if (const std::string refusal = OutputRefusal(drawn, args.session.dir, args.output);
        !refusal.empty()) {
      std::fprintf(stderr, "zt-chart: %s\n", refusal.c_str());
      return 1;
    }
  }
  // The checks run on every chart: a year they call impossible is drawn at the edge of a
  // scale that leaves it out, and marked; --check lists and marks every warning.
  std::vector<ChartWarning> warnings = CheckChart(drawn);
  if (args.check) {
    for (const ChartWarning& warning : warnings) {
      std::fprintf(stderr, "zt-chart: check: %s\n", warning.text.c_str());
    }
  } else {
    std::erase_if(warnings, [](const ChartWarning& w) { return !w.impossible; });
    // Those of the rows drawn, which --check lists.
    if (const std::size_t wrong = ImpossibleYears(warnings).size(); wrong > 0) {
      std::fprintf(stderr, "zt-chart: %zu %s wrong: --check lists %s\n", wrong,
                   wrong == 1 ? "date looks" : "dates look", wrong == 1 ? "it" : "them");
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zt::render;
  std::vector<std::string_view> words(argv + 1, argv + argc);
  if (std::find(words.begin(), words.end(), "--serve") != words.end()) {
    zt::serve::ServeOptions serve;
    if (const std::string error = zt::serve::ParseServeArgs(words, serve); !error.empty()) {
      return Usage(error);
    }
    if (serve.help) {
      std::fputs(zt::serve::ServeUsage().c_str(), stdout);
      return 0;
    }
    return zt::serve::RunServer(serve);
  }
  ChartArgs args;
  if (const std::string error = ParseChartArgs(words, args); !error.empty()) return Usage(error);
  if (args.help) {
    std::fputs(ChartUsage().c_str(), stdout);
    std::fputs(
        "\nzt-chart --serve [--dir DIR] serves the charts to a web browser;\n"
        "zt-chart --serve --help lists the server's options.\n",
        stdout);
    return 0;
  }
  if (args.version) {
    std::puts(zt::platform::VersionLine("zt-chart").c_str());
    return 0;
  }
  if (const std::string error = ReadPeopleFile(args); !error.empty()) return Usage(error);
  // The private folder of the walk and the output's file aside go with the program.
  const zt::platform::RemoveOnTermination cleanup;
  try {
    // Looked for first: with no spooler nothing is drawn and nothing written.
    std::optional<zt::platform::SpoolerCommand> spooler;
    if (args.print) spooler = PdfSpooler();
    // Each output as its format shows the living: a web page and an svg are published, so
    // unless --living says they keep the living's dates to themselves.
    const std::string format = args.output.empty() ? std::string() : OutputFormat(args);
    // The print first, then the output, as each asks.
    std::vector<zt::chart::LivingMode> modes;
    if (args.print) modes.push_back(args.livingGiven ? args.session.living : LivingDefault("pdf"));
    if (!args.output.empty()) {
      modes.push_back(args.livingGiven ? args.session.living : LivingDefault(format));
    }
    // Each note is told once, however many pictures are drawn (a name no font here shows).
    std::set<std::string> told;
    auto tell = [&](const std::vector<std::string>& notes) {
      for (const std::string& note : notes) {
        if (told.insert(note).second) std::fprintf(stderr, "zt-chart: %s\n", note.c_str());
      }
    };
    auto render = [&](const DrawnChart& drawn, const std::string& as,
                      const std::vector<ChartWarning>& warnings) {
      std::vector<std::string> notes;
      std::string bytes = RenderChart(drawn, args, as, warnings, &notes);
      tell(notes);
      return bytes;
    };
    std::optional<DrawnChart> drawn_once;
    std::optional<zt::chart::LivingMode> drawn_mode;
    for (std::size_t i = 0; i < modes.size(); ++i) {
      const bool printing = args.print && i == 0;
      if (!drawn_mode || *drawn_mode != modes[i]) {
        args.session.living = modes[i];
        drawn_once = DrawBatchChart(args.session);
        drawn_mode = modes[i];
      }
      const DrawnChart& drawn = *drawn_once;
      if (i == 0) {
        if (const int status = Report(drawn, args); status != 0) return status;
      }
      std::vector<ChartWarning> warnings = CheckChart(drawn);
      if (!args.check) {
        std::erase_if(warnings, [](const ChartWarning& w) { return !w.impossible; });
      }
      if (printing) {
        std::vector<std::string> notes;
        const PrintedChart chart = ChartForPrinter(drawn, args, warnings, &notes);
        tell(notes);
        const std::string note = PrintPdf(*spooler, chart);
        std::fprintf(stderr, "zt-chart: %s\n", note.c_str());
        continue;
      }
      const std::string bytes = render(drawn, format, warnings);
      if (args.output == "-") {
        if (!WriteStdout(bytes)) {
          std::fprintf(stderr, "zt-chart: cannot write to standard output\n");
          return 1;
        }
      } else if (std::string error;
                 !zt::platform::ReplaceFile(args.output, bytes, error, OutputOptions())) {
        // Written aside and renamed into place: an existing file stays whole when this fails.
        std::fprintf(stderr, "zt-chart: %s\n", error.c_str());
        return 1;
      }
    }
  } catch (const ChartFailure& failure) {
    std::fprintf(stderr, "zt-chart: %s\n", failure.what());
    return failure.status;
  }
  return 0;
}
