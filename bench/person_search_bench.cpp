// Stepping through every match of a common surname in a person file of 1,000,000 records, as
// the person chooser does (the whole search one read transaction), per match against a bare
// SQLite read of the same row in the same run, the cheapest way SQLite offers: a prepared
// statement, one read transaction, a large cache, memory-mapped I/O ("ratio" = ours / bare).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "database/database.h"
#include "database/person_search.h"
#include "database/record_call.h"
#include "database/record_writer.h"
#include "fileutil/word_table.h"
#include "paired_timing.h"
#include "platform/platform.h"
#include "platform/record_manager/engine.h"

namespace {

using namespace zt;
using bench::PairedTiming;

constexpr int kPersons = 1000000;
constexpr int kSmithEvery = 1000;  // one person in a thousand is a Smith

const std::filesystem::path kDir = std::filesystem::temp_directory_path() / "zt-bench-search";

// The file (built once and kept in the temporary folder), the database module and the
// search over it, and a bare SQLite connection to the same file.
struct Fixture : bench::BenchMachine {
  Fixture() : BenchMachine(kDir) {
    if (const auto building = bench::HoldWhileBuilding(kDir); !HoldsPersons(kDir, kPersons)) {
      RemoveDatabase(kDir);
      Build();
    }
    db = std::make_unique<database::Database>(Services(), words);
    db->OpenDatabase();
    search = std::make_unique<database::PersonSearch>(services.screen, services.clock, *db,
                                                      database::NameKeyRule{});
    const std::string file = (kDir / "ZTPERSON.DT5").string();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    bare.reset(raw);
    sqlite3_exec(raw, "PRAGMA cache_size = -1048576; PRAGMA mmap_size = 2147483648", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT data FROM records WHERE pos = ?1", -1, &s, nullptr);
    by_pos.reset(s);
    // The Smiths' rows in name-key order, as the search meets them.
    sqlite3_prepare_v2(raw,
                       "SELECT pos FROM records WHERE k1 >= CAST('SMITH' AS BLOB) "
                       "AND k1 < CAST('SMITI' AS BLOB) "
                       "ORDER BY k1, pos",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
  }
  void Build() {
    database::RecordWriter w(engine, "", database::NameKeyRule{});
    if (w.Open() != 0) std::abort();
    std::mt19937 rng(3);
    for (int i = 1; i <= kPersons; ++i) {
      database::PersonFields p;
      p.code = i;
      const std::string surname =
          i % kSmithEvery == 0 ? "Smith" : bench::Letters(rng, 3 + static_cast<int>(rng() % 6));
      p.name = bench::Letters(rng, 4 + static_cast<int>(rng() % 6)) + " " + surname;
      p.birthDate = std::to_string(1700 + rng() % 300);
      if (w.AddPerson(p) != 0) std::abort();
    }
    if (w.Close() != 0) std::abort();
  }

  struct DbClose {
    void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
  };
  struct StmtClose {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  std::unique_ptr<database::Database> db;
  std::unique_ptr<database::PersonSearch> search;
  std::unique_ptr<sqlite3, DbClose> bare;
  std::unique_ptr<sqlite3_stmt, StmtClose> by_pos;
  std::vector<std::int64_t> rows;
};

Fixture& F() {
  static Fixture f;
  return f;
}

// Every match of "? Smith", one call each; with_read also reads each match by its code, as
// the chooser does before showing it. Returns the number of matches.
std::size_t WalkSmiths(Fixture& f, bool with_read) {
  const database::ReadTransaction reads(f.engine);  // the chooser's one read of the search
  database::PersonSearch& s = *f.search;
  std::string text = "? Smith";
  s.SEARCHMODE = 1;
  s.FindPerson(text, 0);
  std::size_t matches = 0;
  while (s.FOUND != 0) {
    ++matches;
    if (with_read) {
      f.db->XCODE = s.FOUNDCODE;
      f.db->ReadPerson();
      benchmark::DoNotOptimize(f.db->PersonRecord.bytes[20]);
    }
    if (s.FOUND != 2) break;
    s.SEARCHMODE = 2;
    s.FindPerson(text, 0);
  }
  return matches;
}

// The bare read of the same rows: bind the row number, step, copy the record out, reset.
void BareRows(Fixture& f) {
  static char out[992];
  sqlite3_stmt* st = f.by_pos.get();
  sqlite3_exec(f.bare.get(), "BEGIN", nullptr, nullptr, nullptr);
  for (std::int64_t pos : f.rows) {
    sqlite3_bind_int64(st, 1, pos);
    if (sqlite3_step(st) == SQLITE_ROW) {
      std::memcpy(out, sqlite3_column_blob(st, 0),
                  static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(out[20]);
  }
  sqlite3_exec(f.bare.get(), "COMMIT", nullptr, nullptr, nullptr);
}

void Compare(benchmark::State& state, bool with_read) {
  Fixture& f = F();
  PairedTiming timing;
  std::size_t matches = 0;
  for (auto _ : state) {
    auto ours = [&] { matches = WalkSmiths(f, with_read); };
    auto bare = [&] { BareRows(f); };
    state.SetIterationTime(timing.Time(ours, bare).first);
  }
  if (matches == 0 || matches != f.rows.size()) {
    state.SkipWithError("the search and the bare rows disagree");
    return;
  }
  const double n = static_cast<double>(state.iterations()) * static_cast<double>(matches);
  state.SetItemsProcessed(static_cast<std::int64_t>(n));
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["ratio"] = timing.Ratio();
  state.counters["ours_ns"] = timing.ours_seconds * 1e9 / n;
  state.counters["bare_ns"] = timing.bare_seconds * 1e9 / n;
}

void BM_StepThroughSurname(benchmark::State& state) {
  Compare(state, false);
}
void BM_StepThroughSurnameAndRead(benchmark::State& state) {
  Compare(state, true);
}

BENCHMARK(BM_StepThroughSurname)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepThroughSurnameAndRead)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
