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
#include "render/output_guard.h"
#include "serve/web_server.h"

// fontconfig and pango keep their font caches for the whole process and never free them;
// the leak checker of a sanitizer build is told so (other builds never call this). Freeing
// them by hand at the end races with pango's own font loading thread.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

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
  // The private folder of the walk and the output's file aside go with the program.
  const zt::platform::RemoveOnTermination cleanup;
  try {
    // Looked for first: with no spooler nothing is drawn and nothing written.
    std::optional<zt::platform::SpoolerCommand> spooler;
    if (args.print) spooler = PdfSpooler();
    const DrawnChart drawn = DrawBatchChart(args.session);
    if (const std::string cut = CutNote(drawn); !cut.empty()) {
      std::fprintf(stderr, "zt-chart: %s%s\n", cut.c_str(),
                   args.session.rows > 0 ? "; a larger --rows shows more" : "");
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
    // Each note is told once, however many pictures are drawn (a name no font here shows).
    std::set<std::string> told;
    auto render = [&](const std::string& format) {
      std::vector<std::string> notes;
      std::string bytes = RenderChart(drawn, args, format, warnings, &notes);
      for (const std::string& note : notes) {
        if (told.insert(note).second) std::fprintf(stderr, "zt-chart: %s\n", note.c_str());
      }
      return bytes;
    };
    if (args.print) {
      const std::string note = PrintPdf(*spooler, render("pdf"));
      std::fprintf(stderr, "zt-chart: %s\n", note.c_str());
    }
    if (!args.output.empty()) {
      const std::string bytes = render(OutputFormat(args));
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
