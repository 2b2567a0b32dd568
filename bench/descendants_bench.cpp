// The descendants chart of the most prolific person of the 1,000,000-person database (the one
// with the most descendants among the thousand with the most children): the chart as zt-chart
// builds it (the family links read once, the selection, its years, the layout) against a bare
// walk of the same descendants (the links read into sorted pairs, then each descendant and
// spouse read once by code), timed in turns ("ratio" = chart / bare walk).
//
//   build/bench/descendants_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

#include "chart/chart_request.h"
#include "chart/family_links.h"
#include "chart/selection.h"
#include "chart/shown_family.h"
#include "chart/work_file.h"
#include "deep_pedigree.h"
#include "paired_timing.h"
#include "toolkit/options.h"

namespace {

using namespace zt;

// The bare walk: no selection, no layout, no years; the persons read and counted.
std::int64_t BareWalk(chart::FamilyReader& family, std::int32_t root) {
  std::vector<std::pair<std::int32_t, std::int32_t>> children;  // marriage, child
  std::vector<std::pair<std::int32_t, std::int32_t>> spouses;   // person, marriage
  std::vector<std::pair<std::int32_t, std::int32_t>> couples;   // marriage, other of the two
  (void)family.ReadAllLinks(
      [&](const database::Person& p) {
        // A zero here means no parents are recorded, so the person is nobody's child in the walk.
        if (const std::int32_t m = p.Code(database::Person::parentsMarriage); m != 0) {
          children.emplace_back(m, p.Code(database::Person::code));
        }
      },
      [&](std::int32_t m, std::int32_t h, std::int32_t w) {
        if (h > 0) spouses.emplace_back(h, m);
        if (w > 0) spouses.emplace_back(w, m);
        // XOR packs both codes into one number, and XOR with either gives back the other: for 12
        // and 5 it stores 9, and 9 ^ 12 is 5. With one spouse missing, the result for the one
        // present is 0.
        couples.emplace_back(m, h ^ w);
      });
  // Sorting puts the pairs with equal first codes side by side, which the binary searches below
  // rely on.
  std::sort(children.begin(), children.end());
  std::sort(spouses.begin(), spouses.end());
  std::sort(couples.begin(), couples.end());
  // Holds descendants and spouses alike, so a person reached by several lines is read once and a
  // loop in the random marriages still ends.
  std::unordered_set<std::int32_t> seen{root};
  std::deque<std::int32_t> queue{root};
  std::int64_t reads = 0;
  while (!queue.empty()) {
    const std::int32_t p = queue.front();
    queue.pop_front();
    (void)family.ReadPerson(p);
    ++reads;
    // Zero sorts before the marriage codes, so the search lands on the first marriage of p and the
    // loop stops at the next person's pair.
    for (auto s = std::lower_bound(spouses.begin(), spouses.end(), std::pair{p, 0});
         s != spouses.end() && s->first == p; ++s) {
      // Needs no end check: a marriage in spouses was also put into couples.
      const auto c = std::lower_bound(couples.begin(), couples.end(), std::pair{s->second, 0});
      // A missing spouse gives 0 and is skipped. A new spouse is read but not queued, so their
      // other marriages are not followed from here.
      if (const std::int32_t other = c->second ^ p; other > 0 && seen.insert(other).second) {
        (void)family.ReadPerson(other);
        ++reads;
      }
      for (auto k = std::lower_bound(children.begin(), children.end(), std::pair{s->second, 0});
           k != children.end() && k->first == s->second; ++k) {
        // Marked when queued, not when read: if both parents are descendants, the marriage comes
        // up twice and its children must not be queued again.
        if (seen.insert(k->second).second) queue.push_back(k->second);
      }
    }
  }
  return reads;
}

// The most prolific person: of the thousand with the most children, the one with the most
// descendants.
std::int32_t MostProlific(const chart::FamilyLinks& links, std::int32_t persons,
                          std::size_t& descendants) {
  // Counting children is cheap next to a full selection, so it narrows the candidates first.
  std::vector<std::pair<std::size_t, std::int32_t>> by_children;
  for (std::int32_t code = 1; code <= persons; ++code) {
    std::size_t n = 0;
    for (const auto& c : links.MarriagesOf(code)) n += links.ChildrenOf(c.marriage).size();
    if (n > 0) by_children.emplace_back(n, code);
  }
  // Reverse iterators sort largest first, with the higher code first on a tie: {4, 12}, {4, 7},
  // {3, 90}.
  std::sort(by_children.rbegin(), by_children.rend());
  // The minimum keeps a shorter list from being padded with zero codes.
  by_children.resize(std::min<std::size_t>(by_children.size(), 1000));
  std::int32_t best = 1;
  descendants = 0;
  for (const auto& [n, code] : by_children) {
    const chart::Selection s =
        chart::Select({chart::WhoSettings::Kind::kDescendants, 0, false, {}, 0, 0}, code, links);
    // Strictly greater, so on a tie the candidate with more children stays.
    if (s.rows.size() > descendants) {
      descendants = s.rows.size();
      best = code;
    }
  }
  return best;
}

// Each iteration times the chart and the bare walk, but only the chart's time is reported as the
// benchmark's own; the walk shows in the counters.
void BM_Descendants(benchmark::State& state, bench::ChartDatabase& data, std::int32_t root,
                    chart::LivingMode mode) {
  platform::TestPlatform& m = data.Machine();
  chart::ChartSettings settings;
  settings.rootPerson = root;
  // A fixed year keeps the chart the same whenever the benchmark runs.
  settings.currentYear = 2026;
  settings.includeEvents = 0;
  settings.who.kind = chart::WhoSettings::Kind::kDescendants;
  Options options;
  bench::PairedTiming timing;
  int rows = 0;
  std::int64_t bare_reads = 0;
  for (auto _ : state) {
    const auto [ours, bare] = timing.Time(
        [&] {
          // Opening and deleting the work file belong to the timed chart, and each iteration
          // starts with a new one.
          chart::WorkFile work(m.platform().dos);
          if (work.Open() != 0) std::abort();
          chart::ShownFamily shown(data.Family(), mode, settings.currentYear, root);
          chart::Chart chart;
          chart.rows = chart::ChartRows(chart::kMostChartRows);
          const chart::BuildOutcome outcome =
              chart::BuildChart({shown, work, m.screen, settings, options,
                                 chart::WalkBound::kChartFull, nullptr, nullptr, nullptr, nullptr},
                                chart);
          // A chart that was not drawn would give a meaningless time, so the run stops.
          if (outcome.kind != chart::BuildOutcome::kDrawn) std::abort();
          rows = chart.R;
          work.CloseAndDelete();
        },
        [&] {
          const chart::ChartReads reads(data.Family());
          // Reads the family directly, not through ShownFamily, so the living mode does not change
          // the baseline.
          bare_reads = BareWalk(data.Family(), root);
        });
    state.SetIterationTime(ours);
    (void)bare;
  }
  state.counters["rows"] = rows;
  state.counters["persons_read"] = static_cast<double>(bare_reads);
  state.counters["bare_ms"] = 1000 * timing.bare_seconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = timing.Ratio();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::fprintf(stderr, "building a database of %d persons...\n", bench::kPersons);
  bench::ChartDatabase data;
  chart::FamilyLinks links;
  // These links serve only to choose the root, outside the timing; they are not handed to the
  // benchmarks.
  if (links.Read(data.Family()) != 0) std::abort();
  std::size_t descendants = 0;
  const std::int32_t root = MostProlific(links, bench::kPersons, descendants);
  std::fprintf(stderr, "the most prolific person: %d, with %zu descendants\n", root,
               descendants - 1);
  // std::ref lets both benchmarks share the one database built above, which must live until they
  // have run.
  benchmark::RegisterBenchmark("DescendantsChart/most-prolific/full", BM_Descendants,
                               std::ref(data), root, chart::LivingMode::kFull)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DescendantsChart/most-prolific/names", BM_Descendants,
                               std::ref(data), root, chart::LivingMode::kNames)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
