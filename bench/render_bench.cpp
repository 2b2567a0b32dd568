// zt-chart's formats on the 197-row chart of the deep 1,000,000-person pedigree: the whole
// batch chart (working folder opened, walk, layout, rows drawn) to SVG, HTML, PDF and PNG, each
// against the same chart to text in the same run ("ratio" = format / text).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "deep_pedigree.h"
#include "render/cairo_chart.h"
#include "render/chart_session.h"
#include "render/html_page.h"
#include "render/picture.h"
#include "render/svg_chart.h"
#include "render/text_chart.h"

namespace {

using namespace zt;
using Clock = std::chrono::steady_clock;

// Measures what each output format costs beside plain text, on a chart drawn afresh for each side.
// main builds the database once and registers one benchmark per format, passing the folder and a
// formatter function. In each iteration BM_Format draws and formats the chart as text, then draws
// it again and formats it with the given function. Drawing lies inside both intervals, so the
// ratio compares whole charts and not the formatters alone.
render::DrawnChart Draw(const std::string& dir) {
  render::SessionRequest request;
  request.dir = dir;
  request.person = std::to_string(bench::kDeepRoot);
  return render::DrawBatchChart(request);
}

std::string Text(const render::DrawnChart& drawn) {
  return render::TextChart(drawn, 0, false);
}
std::string Svg(const render::DrawnChart& drawn) {
  return render::SvgChart(render::Picture(drawn, {}));
}
std::string Html(const render::DrawnChart& drawn) {
  return render::HtmlChart(render::Picture(drawn, {}));
}
std::string Pdf(const render::DrawnChart& drawn) {
  return render::PdfChart(render::Picture(drawn, {}), render::PdfLayout{});
}
std::string Png(const render::DrawnChart& drawn) {
  return render::PngChart(render::Picture(drawn, {}), 96);
}

void BM_Format(benchmark::State& state, const std::string& dir,
               std::function<std::string(const render::DrawnChart&)> format) {
  double text_seconds = 0;
  double format_seconds = 0;
  int rows = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const render::DrawnChart text_chart = Draw(dir);
    benchmark::DoNotOptimize(Text(text_chart));
    // One clock reading ends the text interval and starts the format's. Both charts live to the
    // end of the iteration, so freeing them falls in neither interval.
    const auto t1 = Clock::now();
    const render::DrawnChart drawn = Draw(dir);
    const std::string out = format(drawn);
    benchmark::DoNotOptimize(out);
    const auto t2 = Clock::now();
    text_seconds += std::chrono::duration<double>(t1 - t0).count();
    format_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    rows = static_cast<int>(drawn.entries.size());
    bytes = out.size();
  }
  state.counters["rows"] = rows;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["text_ms"] = 1000 * text_seconds / static_cast<double>(state.iterations());
  // Both sums cover the same iterations, so their count cancels out: 300 ms against 200 ms gives
  // 1.5 however often the loop ran.
  state.counters["ratio"] = format_seconds / text_seconds;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::fprintf(stderr, "building a database of %d persons...\n", bench::kPersons);
  // Must stay in scope until the benchmarks have run, since they draw from the folder of its
  // machine.
  bench::ChartDatabase data;
  platform::TestPlatform& machine = data.Machine();
  data.AddProgramFiles();
  const std::string dir = machine.dir().string();
  // The first pair spells out its type because the bare braces after it give the compiler nothing
  // to deduce the list's element type from.
  for (const auto& [name, format] :
       {std::pair<const char*, std::string (*)(const render::DrawnChart&)>{"svg", Svg},
        {"html", Html},
        {"pdf", Pdf},
        {"png", Png}}) {
    benchmark::RegisterBenchmark(("ZtChart/deep30/" + std::string(name) + "_vs_txt").c_str(),
                                 BM_Format, dir, format)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
