// Lookups through the interface routine on a person file of 1,000,000 records, each against a
// bare SQLite lookup of the same rows in the same run, the cheapest way SQLite offers: a
// prepared statement, one read transaction, a large cache, memory-mapped I/O ("ratio" = ours
// / bare, so near 1 is near the limit). Both take one read transaction per batch of lookups,
// as a chart request does for its reads.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "database/database.h"
#include "database/record_call.h"
#include "database/record_writer.h"
#include "fileutil/word_table.h"
#include "paired_timing.h"
#include "platform/platform.h"
#include "platform/record_manager/engine.h"
#include "platform/text.h"

namespace {

using namespace zt;
using bench::PairedTiming;
namespace op = platform::record_op;

// One fixture, built on first use, holds the database module and a bare connection, and two of the
// benchmarks hand Compare a pair of callables that take a lookup index. Compare runs both over the
// same batch of indexes and reports the module's seconds as the iteration time, with the ratio and
// the bare cost as counters. Codes and name keys are prepared in the fixture's constructor,
// outside the timed sections. The last-person benchmark has no baseline and uses the library's own
// clock.
constexpr int kPersons = 1000000;
// Opening and closing the read transaction is timed too, so each per-lookup figure carries 1/256
// of that cost.
constexpr int kBatch = 256;

const std::filesystem::path kDir = std::filesystem::temp_directory_path() / "zt-bench-persons";

// Everything one run needs: the file (built once and kept in the temporary folder), the
// database module over it, and a bare SQLite connection to the same file.
struct Fixture : bench::BenchMachine {
  Fixture() : BenchMachine(kDir) {
    const auto file = kDir / "ZTPERSON.DT5";
    // The if initializer keeps building alive through both the check and the build, and drops it
    // before the module opens the file. When an earlier run's file is accepted Build is skipped,
    // so a change to Build shows only once that file is gone.
    if (const auto building = bench::HoldWhileBuilding(kDir); !HoldsPersons(kDir, kPersons)) {
      RemoveDatabase(kDir);
      Build();
    }
    db = std::make_unique<database::Database>(Services(), words);
    db->OpenDatabase();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    bare.reset(raw);
    // A negative cache_size counts KiB, so this asks for 1 GiB of cache; mmap_size counts bytes,
    // here 2 GiB.
    sqlite3_exec(raw, "PRAGMA cache_size = -1048576; PRAGMA mmap_size = 2147483648", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT data FROM records WHERE k0 = ?1", -1, &s, nullptr);
    by_code.reset(s);
    // Several persons can share a name key; the order and limit pick the one with the lowest pos.
    // The record is column 1 here but column 0 in by_code, hence Bare's data_column.
    sqlite3_prepare_v2(raw, "SELECT pos, data FROM records WHERE k1 = ?1 ORDER BY k1, pos LIMIT 1",
                       -1, &s, nullptr);
    by_name_key.reset(s);
    // The name keys of the persons, in the stored (upper-case) form.
    std::mt19937 rng(7);
    // The fixed seed gives the same codes in the same order on each run; 1 + rng() % kPersons
    // stays within 1 to 1,000,000, the codes Build writes.
    for (int i = 0; i < 4096; ++i) codes.push_back(1 + static_cast<int>(rng() % kPersons));
    sqlite3_prepare_v2(raw, "SELECT substr(data, 5, 10) FROM records WHERE k0 = ?1", -1, &s,
                       nullptr);
    for (int c : codes) {
      const std::string k = EncodeCode(c);
      // SQLITE_STATIC means SQLite keeps the pointer without copying, so k must outlive the step
      // below.
      sqlite3_bind_blob(s, 1, k.data(), 4, SQLITE_STATIC);
      if (sqlite3_step(s) == SQLITE_ROW) {
        // The column's memory is valid only until the reset, so the key is copied out first, with
        // its length given because the bytes need not end in a zero.
        name_keys.emplace_back(static_cast<const char*>(sqlite3_column_blob(s, 0)), 10);
      }
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
  }
  void Build() {
    database::RecordWriter w(engine, "", database::NameKeyRule{});
    if (w.Open() != 0) std::abort();
    std::mt19937 rng(1);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kPersons; ++i) {
      database::PersonFields p;
      p.code = i;
      p.name = bench::Letters(rng, 3 + static_cast<int>(rng() % 6)) + " " +
               bench::Letters(rng, 4 + static_cast<int>(rng() % 6));
      p.birthDate = std::to_string(1700 + rng() % 300);
      // Person 1 gets 0, while persons 2 and 3 both get 1, and so on in pairs.
      p.parentsMarriage = i / 2;
      if (i % 10 == 0) p.reference = std::to_string(i);
      if (w.AddPerson(p) != 0) std::abort();
    }
    if (w.Close() != 0) std::abort();
    build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  struct DbClose {
    void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
  };
  struct StmtClose {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  std::unique_ptr<database::Database> db;
  std::unique_ptr<sqlite3, DbClose> bare;
  // Declared after bare and so destroyed before it: the statements are finalized before their
  // connection closes.
  std::unique_ptr<sqlite3_stmt, StmtClose> by_code, by_name_key;
  std::vector<int> codes;
  std::vector<std::string> name_keys;
  double build_seconds = 0;
};

Fixture& F() {
  static Fixture f;
  return f;
}

// One bare point lookup: bind, step, copy the record out, reset.
void Bare(sqlite3_stmt* s, std::string_view key, int data_column, char* out) {
  sqlite3_bind_blob(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (sqlite3_step(s) == SQLITE_ROW) {
    std::memcpy(out, sqlite3_column_blob(s, data_column),
                static_cast<std::size_t>(sqlite3_column_bytes(s, data_column)));
  }
  // A statement that has been stepped must be reset before it can be bound again for the next key.
  sqlite3_reset(s);
}

template <typename Ours, typename Baseline>
void Compare(benchmark::State& state, Ours ours, Baseline baseline) {
  PairedTiming timing;
  std::size_t i = 0;
  for (auto _ : state) {
    // Both sides start again from the same index, whichever goes first: the third batch is 512 to
    // 767 for each, and i ends at 768.
    const std::size_t from = i;
    auto run_ours = [&] {
      i = from;
      const database::ReadTransaction reads(F().engine);
      for (int n = 0; n < kBatch; ++n) ours(i++);
    };
    auto run_bare = [&] {
      i = from;
      sqlite3_exec(F().bare.get(), "BEGIN", nullptr, nullptr, nullptr);
      for (int n = 0; n < kBatch; ++n) baseline(i++);
      sqlite3_exec(F().bare.get(), "COMMIT", nullptr, nullptr, nullptr);
    };
    state.SetIterationTime(timing.Time(run_ours, run_bare).first);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
  state.counters["ratio"] = timing.Ratio();
  state.counters["bare_ns"] =
      timing.bare_seconds * 1e9 / (static_cast<double>(state.iterations()) * kBatch);
}

void BM_ReadPerson(benchmark::State& state) {
  Fixture& f = F();
  char out[992];
  Compare(
      state,
      [&](std::size_t i) {
        // The 4096 codes last 16 batches of 256, then the same lookups come round again.
        f.db->XCODE = f.codes[i % f.codes.size()];
        f.db->ReadPerson();
        benchmark::DoNotOptimize(f.db->PersonRecord.bytes[20]);
      },
      [&](std::size_t i) {
        Bare(f.by_code.get(), EncodeCode(f.codes[i % f.codes.size()]), 0, out);
        benchmark::DoNotOptimize(out[20]);
      });
  // Stays 0 when the file was reused, so the counter appears only in a run that built it.
  if (f.build_seconds > 0) state.counters["build_s"] = f.build_seconds;
}

void BM_GetEqualNameKey(benchmark::State& state) {
  Fixture& f = F();
  char out[992];
  database::Database& db = *f.db;
  Compare(
      state,
      [&](std::size_t i) {
        db.PersonFile.key = f.name_keys[i % f.name_keys.size()];
        db.PersonFile.length = 992;
        db.Call(op::kGetEqual, db.PersonFile, db.PersonRecord.Span(), 1);
        benchmark::DoNotOptimize(db.PersonRecord.bytes[20]);
      },
      [&](std::size_t i) {
        Bare(f.by_name_key.get(), f.name_keys[i % f.name_keys.size()], 1, out);
        benchmark::DoNotOptimize(out[20]);
      });
}

void BM_ReadLastPerson(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) {
    f.db->ReadLastPerson();
    benchmark::DoNotOptimize(f.db->XCODE);
  }
  state.counters["last_code"] = f.db->XCODE;
}

// Compare sets the iteration time itself, which the library uses only with UseManualTime;
// BM_ReadLastPerson sets none and goes without.
BENCHMARK(BM_ReadPerson)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetEqualNameKey)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadLastPerson)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
