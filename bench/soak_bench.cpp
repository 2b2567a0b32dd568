// A long session: 1,000 charts one after another in one run of zt-timeline's program on a
// database of 100,000 persons, each chart walked, laid out and shown in the screen viewer, its
// work file made and deleted. Nothing may pile up: the open descriptors must be the same after
// the last chart as after the first hundred, and the program's own memory (anonymous pages)
// must stay where it was; the file-backed pages are the page cache of the mapped database.
// The first 100 charts of the run are the baseline: "rss_anon_ratio" and "chart_time_ratio"
// compare the last 100 with them, "fd_growth" is the difference in descriptors.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/record_writer.h"
#include "fileutil/working_files.h"
#include "platform/testing/test_platform.h"
#include "shell/program.h"
#include "support/fixtures.h"

namespace {

using namespace zt;
using Clock = std::chrono::steady_clock;

constexpr int kPersons = 100000;
constexpr int kCharts = 1000;
constexpr int kBaseline = 100;  // charts of the baseline, at the start of the run

void Check(int status) {
  if (status != 0) {
    std::fprintf(stderr, "database build failed: status %d\n", status);
    std::abort();
  }
}

// A pedigree as a binary heap: person i's parents are 2i and 2i+1, so the low codes have
// sixteen generations above them, the walk's bound cutting the widest.
void BuildDatabase(platform::TestPlatform& m) {
  m.WriteFile(std::string(kLanguageFile),
              testing_support::LanguageFile(160, testing_support::ShellWords()));
  m.WriteFile(std::string(kOptionsFile), testing_support::StandardOptions().bytes());
  database::RecordWriter writer(*m.records, "");
  writer.SetBulkLoad(true);
  Check(writer.Open());
  for (std::int32_t i = 1; i <= kPersons; ++i) {
    int generation = 0;
    for (std::int32_t v = i; v > 1; v /= 2) ++generation;
    database::PersonFields p;
    p.code = i;
    p.name = "Person " + std::to_string(i) + (i % 2 ? " Alpha" : " Beta");
    p.birthDate = std::to_string(2000 - 25 * generation - i % 7);
    p.deathDate = i % 5 == 0 ? "" : std::to_string(2000 - 25 * generation + 40 + i % 30);
    p.parentsMarriage = 2 * i + 1 <= kPersons ? i : 0;
    Check(writer.AddPerson(p));
    if (2 * i + 1 <= kPersons) {
      database::MarriageFields f;
      f.code = i;
      f.husbandCode = 2 * i;
      f.wifeCode = 2 * i + 1;
      Check(writer.AddMarriage(f));
    }
  }
  Check(writer.Close());
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Resident anonymous and file-backed memory in kB, from /proc/self/status.
void Resident(long& anon_kb, long& file_kb) {
  std::ifstream status("/proc/self/status");
  std::string line;
  anon_kb = file_kb = 0;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) anon_kb = std::atol(line.c_str() + 8);
    if (line.rfind("RssFile:", 0) == 0) file_kb = std::atol(line.c_str() + 8);
  }
}

struct Sample {
  Clock::time_point at;
  int fds = 0;
  long anon_kb = 0, file_kb = 0;
};

void BM_ThousandChartsInOneSession(benchmark::State& state) {
  platform::TestPlatform m;
  BuildDatabase(m);
  std::vector<Sample> samples;
  int shown = 0;  // charts the viewer showed
  long rows = 0;  // screen rows with something on them, over all charts shown
  for (auto _ : state) {
    samples.clear();
    for (int k = 0; k < kCharts; ++k) {
      m.keyboard.PushCheck([&samples] {
        Sample s;
        s.at = Clock::now();
        s.fds = OpenDescriptors();
        Resident(s.anon_kb, s.file_kb);
        samples.push_back(s);
      });
      const std::int32_t root = 1 + (k * 7919) % 1000;
      m.keyboard.PushKeys(std::to_string(root) + "{Enter}");
      m.keyboard.PushKeys("{Enter}{Enter}{Enter}{Enter}{Enter}");  // every default
      m.keyboard.PushCheck([&m, &shown, &rows] {
        if (m.screen.RowText(25).find("Use arrow keys") == std::string::npos) return;
        ++shown;
        for (int r = 1; r <= 24; ++r)
          rows += m.screen.RowText(r).find_first_not_of(' ') != std::string::npos;
      });
      m.keyboard.PushKeys("{Right}{Down}{Esc}");  // a look, then leave
      m.keyboard.PushKeys(k + 1 < kCharts ? "T{Enter}" : "S{Enter}");
    }
    Program program(m.platform());
    if (program.Run() != 0 || !m.keyboard.Exhausted()) {
      state.SkipWithError("the session did not run its charts to the end");
      return;
    }
  }
  const Sample& first = samples[kBaseline - 1];
  const Sample& last = samples.back();
  const double base_time =
      std::chrono::duration<double>(samples[kBaseline - 1].at - samples[0].at).count();
  const double last_time =
      std::chrono::duration<double>(last.at - samples[samples.size() - kBaseline].at).count();
  state.counters["charts"] = static_cast<double>(samples.size());
  state.counters["charts_shown"] = shown;
  state.counters["rows_per_chart"] = shown ? static_cast<double>(rows) / shown : 0;
  state.counters["fds_after_100"] = first.fds;
  state.counters["fds_at_end"] = last.fds;
  state.counters["fd_growth"] = last.fds - first.fds;
  state.counters["rss_anon_kb_after_100"] = static_cast<double>(first.anon_kb);
  state.counters["rss_anon_kb_at_end"] = static_cast<double>(last.anon_kb);
  state.counters["rss_anon_ratio"] =
      static_cast<double>(last.anon_kb) / static_cast<double>(first.anon_kb);
  state.counters["rss_file_kb_at_end"] = static_cast<double>(last.file_kb);
  state.counters["chart_time_ratio"] = last_time / base_time;
  state.counters["ms_per_chart"] = 1000.0 * last_time / (kBaseline - 1);
}
BENCHMARK(BM_ThousandChartsInOneSession)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
