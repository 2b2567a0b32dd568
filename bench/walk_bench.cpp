// The whole walk and layout of a person with 165,216 distinct ancestors in a generated file of
// 1,000,000 persons, as a chart request makes them, against a bare walk in C++ over the same
// files that reads each ancestor and each parents' marriage once, the cheapest way SQLite
// offers (prepared statements, one read transaction, a large cache, memory-mapped I/O).
// "ratio" = chart / bare walk. A second run shows the progress on a screen that draws every
// picture it is handed, as the terminal does: "screen_ratio" = that run / the run without one.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_machine.h"
#include "chart/ancestor_walk.h"
#include "chart/chart_layout.h"
#include "chart/database_family.h"
#include "chart/work_file.h"
#include "database/database.h"
#include "database/record_writer.h"
#include "paired_timing.h"
#include "platform/cp437.h"
#include "platform/testing/test_platform.h"
#include "toolkit/options.h"

namespace {

using namespace zt;
using bench::PairedTiming;
namespace fs = std::filesystem;

constexpr int kPersons = 1000000;
constexpr std::int32_t kRoot = 1;
// Person k's parents are 2k and 2k + 1 up to this code: the root has 165,216 ancestors, all
// distinct, over 18 generations.
constexpr std::int32_t kLastAncestor = 165217;

const fs::path kDir = fs::temp_directory_path() / "zt-bench-walk";

int Generation(std::int32_t code) {
  int g = 0;
  while ((code >> (g + 1)) > 0) ++g;
  return g;
}

// The file: the root's pedigree, then persons outside it whose parents are later persons.
void Build(platform::RecordEngine& engine) {
  database::RecordWriter writer(engine, "", database::NameKeyRule{});
  writer.SetBulkLoad(true);
  if (writer.Open() != 0) std::abort();
  std::mt19937 random(20261224);
  std::int32_t marriage = 0;
  for (std::int32_t code = 1; code <= kPersons; ++code) {
    database::PersonFields p;
    p.code = code;
    p.name = "Given" + std::to_string(code % 50) + " " + std::string(random() % 12, 'n') +
             " Surname" + std::to_string(code % 997);
    const int born = 2000 - 25 * Generation(code) + static_cast<int>(random() % 10);
    p.birthDate = std::to_string(born);
    if (random() % 5 != 0) p.deathDate = std::to_string(born + 20 + random() % 60);
    database::MarriageFields m;
    if (2 * code + 1 <= kLastAncestor) {
      m.husbandCode = 2 * code;
      m.wifeCode = 2 * code + 1;
    } else if (code > kLastAncestor && code + 2 < kPersons) {
      m.husbandCode = code + 1 + static_cast<std::int32_t>(random() % (kPersons - code));
      m.wifeCode = code + 1 + static_cast<std::int32_t>(random() % (kPersons - code));
    }
    if (m.husbandCode != 0) {
      m.code = ++marriage;
      p.parentsMarriage = m.code;
      if (writer.AddMarriage(m) != 0) std::abort();
    }
    if (writer.AddPerson(p) != 0) std::abort();
  }
  if (writer.Close() != 0) std::abort();
}

// A screen backend that draws every picture it is handed into terminal text, as the terminal
// backend does, and counts them.
class DrawingBackend final : public platform::ScreenBackend {
 public:
  void Show(const std::vector<platform::Cell>& cells, const platform::CursorState&) override {
    text_.clear();
    for (const platform::Cell& c : cells) AppendUtf8(text_, Cp437ToUnicode(c.ch));
    benchmark::DoNotOptimize(text_.data());
    ++shows;
  }
  void Beep() override {}
  std::int64_t shows = 0;

 private:
  static void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  std::string text_;
};

struct Fixture {
  Fixture() {
    {
      const auto building = bench::HoldWhileBuilding(kDir);
      bench::BenchMachine builder(kDir);
      if (!builder.HoldsPersons(kDir, kPersons)) {
        std::fprintf(stderr, "building a database of %d persons...\n", kPersons);
        bench::BenchMachine::RemoveDatabase(kDir);
        Build(builder.engine);
      }
    }
    // The chart's machine reads the same files from its own folder.
    for (const char* f :
         {"ZTPERSON.DT5", "ZTMARR.DT5", "ZTLOCATE.DT5", "ZTSOURCE.DT5", "ZTMAIL.DT5"}) {
      fs::create_hard_link(kDir / f, machine.dir() / f);
    }
    database.OpenDatabase();
  }
  platform::TestPlatform machine;
  WordTable words{std::vector<std::string>(70, "w")};
  database::Database database{
      {machine.screen, machine.keyboard, machine.clock, *machine.dos, *machine.records}, words};
  chart::DatabaseFamily family{database};
};

struct ChartResult {
  std::int64_t entries = 0;
  std::int64_t expansions = 0;
  int rows = 0;
};

// The chart as a request makes it: one read of the family, the walk, then the layout.
ChartResult WalkAndLayOut(Fixture& f) {
  platform::TestPlatform& m = f.machine;
  chart::WorkFile work(m.platform().dos);
  if (work.Open() != 0) std::abort();
  chart::ChartRows rows;
  chart::ChartSettings settings;
  Options options;
  chart::ChartLayout layout(rows, settings, options);
  ChartResult result;
  {
    const chart::ChartReads reads(f.family);
    chart::AncestorWalk walk(f.family, m.screen, work);
    if (walk.Collect(kRoot, 2026) != 0) std::abort();
    result.entries = walk.entryCount;
    result.expansions = walk.stats.expansions;
    if (layout.FixYearRange(walk.gathered)) {
      layout.DrawScale();
      if (chart::LayOutPersons(layout, work, walk.entryCount, f.family, m.screen) != 0) {
        std::abort();
      }
      result.rows = layout.counter.R();
    }
  }
  benchmark::DoNotOptimize(rows);
  work.CloseAndDelete();
  return result;
}

struct BareConnection {
  explicit BareConnection(const fs::path& file) {
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size = -1048576; PRAGMA mmap_size = 2147483648", nullptr,
                 nullptr, nullptr);
    sqlite3_prepare_v3(db, "SELECT data FROM records WHERE k0 = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                       &by_code, nullptr);
  }
  ~BareConnection() {
    sqlite3_finalize(by_code);
    sqlite3_close_v2(db);
  }
  // The record of a code copied into out (the rest blank); false when there is none.
  template <std::size_t N>
  bool Read(std::int32_t code, std::array<char, N>& out) {
    const unsigned char key[4] = {
        static_cast<unsigned char>(code >> 24), static_cast<unsigned char>(code >> 16),
        static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    sqlite3_bind_blob(by_code, 1, key, 4, SQLITE_STATIC);
    const bool found = sqlite3_step(by_code) == SQLITE_ROW;
    if (found) {
      const auto n =
          std::min<std::size_t>(N, static_cast<std::size_t>(sqlite3_column_bytes(by_code, 0)));
      std::memcpy(out.data(), sqlite3_column_blob(by_code, 0), n);
      std::memset(out.data() + n, ' ', N - n);
    }
    sqlite3_reset(by_code);
    return found;
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* by_code = nullptr;
};

// Breadth first from the root: each distinct ancestor and each parents' marriage read once.
std::int64_t BareWalk(BareConnection& persons, BareConnection& marriages) {
  sqlite3_exec(persons.db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(marriages.db, "BEGIN", nullptr, nullptr, nullptr);
  database::Person person;
  database::Marriage marriage;
  std::vector<std::int32_t> queue{kRoot};
  std::unordered_set<std::int32_t> seen{kRoot};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    if (!persons.Read(queue[i], person.bytes)) continue;
    const std::int32_t parents = person.Code(database::Person::parentsMarriage);
    if (parents == 0 || !marriages.Read(parents, marriage.bytes)) continue;
    for (const std::int32_t parent : {marriage.Code(database::Marriage::husbandCode),
                                      marriage.Code(database::Marriage::wifeCode)}) {
      if (parent > 0 && seen.insert(parent).second) queue.push_back(parent);
    }
  }
  sqlite3_exec(persons.db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_exec(marriages.db, "COMMIT", nullptr, nullptr, nullptr);
  return static_cast<std::int64_t>(queue.size()) - 1;
}

void BM_Walk165kAncestors(benchmark::State& state) {
  static Fixture f;
  BareConnection persons(kDir / "ZTPERSON.DT5");
  BareConnection marriages(kDir / "ZTMARR.DT5");
  DrawingBackend backend;
  PairedTiming timing;
  double screen_s = 0;
  ChartResult shape;
  std::int64_t ancestors = 0;
  for (auto _ : state) {
    auto chart = [&] { shape = WalkAndLayOut(f); };
    auto bare = [&] { ancestors = BareWalk(persons, marriages); };
    const double c = timing.Time(chart, bare).first;
    f.machine.screen.AttachBackend(&backend);
    screen_s += PairedTiming::Seconds([&] { benchmark::DoNotOptimize(WalkAndLayOut(f)); });
    f.machine.screen.AttachBackend(nullptr);
    state.SetIterationTime(c);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ancestors"] = static_cast<double>(ancestors);
  state.counters["entries"] = static_cast<double>(shape.entries);
  state.counters["expansions"] = static_cast<double>(shape.expansions);
  state.counters["rows"] = shape.rows;
  state.counters["bare_ms"] = 1000 * timing.bare_seconds / n;
  state.counters["ratio"] = timing.Ratio();
  state.counters["shows"] = static_cast<double>(backend.shows) / n;
  state.counters["screen_ratio"] = screen_s / timing.ours_seconds;
}

BENCHMARK(BM_Walk165kAncestors)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
