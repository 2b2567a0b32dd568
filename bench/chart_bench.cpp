// A full chart (197 person rows) from a database of 1,000,000 persons whose pedigree collapses
// heavily over 30 generations: ancestor walk and layout, against the bare record reads the
// chart needs, replayed in the same run ("ratio" = walk and layout / bare reads).
// Also the walk without its bound, on a root whose pedigree is shallow enough to finish.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chart/ancestor_walk.h"
#include "chart/chart_layout.h"
#include "chart/database_family.h"
#include "chart/work_file.h"
#include "database/database.h"
#include "database/record_writer.h"
#include "deep_pedigree.h"
#include "fileutil/word_table.h"
#include "platform/testing/test_platform.h"
#include "toolkit/options.h"

namespace {

using namespace zt;
using Clock = std::chrono::steady_clock;
using bench::ChartDatabase;
using bench::kDeepRoot;
using bench::kPersons;
using bench::kShallowRoot;

// One read the chart makes: a person or a marriage by code.
struct Read {
  bool marriage;
  std::int32_t code;
};

// Passes reads on and writes down which ones were made.
class RecordingFamily final : public chart::FamilyReader {
 public:
  RecordingFamily(chart::FamilyReader& inner, std::vector<Read>& reads)
      : inner_(inner), reads_(reads) {}
  int ReadPerson(std::int32_t code) override {
    reads_.push_back({false, code});
    return inner_.ReadPerson(code);
  }
  const database::Person& PersonRecord() const override { return inner_.PersonRecord(); }
  int ReadMarriage(std::int32_t code) override {
    reads_.push_back({true, code});
    return inner_.ReadMarriage(code);
  }
  database::Marriage& MarriageRecord() override { return inner_.MarriageRecord(); }

 private:
  chart::FamilyReader& inner_;
  std::vector<Read>& reads_;
};

struct ChartResult {
  std::int64_t entries = 0;
  std::int64_t expansions = 0;
  int R = 0;
};

// The chart as a request builds it: the walk into the work file, then the layout.
ChartResult WalkAndLayOut(platform::TestPlatform& m, chart::FamilyReader& family, std::int32_t root,
                          chart::WalkBound bound) {
  chart::WorkFile work(m.platform().dos);
  if (work.Open() != 0) std::abort();
  const chart::ChartReads reads(family);  // one read of the family, as a request makes
  chart::AncestorWalk walk(family, m.screen, work);
  if (walk.Collect(root, 2026, bound) != 0) std::abort();
  chart::ChartRows rows;
  chart::ChartSettings settings;
  Options options;
  chart::ChartLayout layout(rows, settings, options);
  ChartResult result{walk.entryCount, walk.stats.expansions, 0};
  if (layout.FixYearRange(walk.gathered)) {
    layout.DrawScale();
    if (chart::LayOutPersons(layout, work, walk.entryCount, family, m.screen) != 0) std::abort();
    result.R = layout.counter.R();
  }
  benchmark::DoNotOptimize(rows);
  work.CloseAndDelete();
  return result;
}

// The same reads, in the same order, with nothing else done.
void BareReads(database::Database& db, const std::vector<Read>& reads) {
  db.BeginReads();
  for (const Read& r : reads) {
    db.XCODE = r.code;
    if (r.marriage) {
      db.ReadMarriage();
    } else {
      db.ReadPerson();
    }
    benchmark::DoNotOptimize(db.STAT);
  }
  db.EndReads();
}

void BM_Chart(benchmark::State& state, ChartDatabase& data, std::int32_t root,
              chart::WalkBound bound) {
  std::vector<Read> reads;
  RecordingFamily recording(data.Family(), reads);
  const ChartResult shape = WalkAndLayOut(data.Machine(), recording, root, bound);
  double chart_seconds = 0;
  double bare_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    BareReads(data.Database(), reads);
    const auto t1 = Clock::now();
    const ChartResult result = WalkAndLayOut(data.Machine(), data.Family(), root, bound);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(result);
    bare_seconds += std::chrono::duration<double>(t1 - t0).count();
    chart_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["rows"] = shape.R;
  state.counters["entries"] = static_cast<double>(shape.entries);
  state.counters["expansions"] = static_cast<double>(shape.expansions);
  state.counters["reads"] = static_cast<double>(reads.size());
  state.counters["bare_ms"] = 1000 * bare_seconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = chart_seconds / bare_seconds;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::fprintf(stderr, "building a database of %d persons...\n", kPersons);
  ChartDatabase data;
  benchmark::RegisterBenchmark("ChartWalkAndLayout/deep30/bounded", BM_Chart, std::ref(data),
                               kDeepRoot, chart::WalkBound::kChartFull)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ChartWalkAndLayout/shallow16/bounded", BM_Chart, std::ref(data),
                               kShallowRoot, chart::WalkBound::kChartFull)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ChartWalkAndLayout/shallow16/unbounded", BM_Chart, std::ref(data),
                               kShallowRoot, chart::WalkBound::kNone)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
