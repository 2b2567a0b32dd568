// The GEDCOM import of a generated file of 1,000,000 people, against a bare SQLite bulk insert
// of the same records (same table shape, keys, batch size and bulk-load technique) in the same
// run. "ratio" = import / bare insert. The import runs with its progress told (and the line's
// text made) as on a terminal. The second file has 30 % of its surnames in other scripts than
// Latin, which the import transliterates and keeps as written in the store of original
// spellings; the bare insert writes the Latin names of the first file for both, so the
// difference is what transliteration and the store cost. "db_mb" is the size of the files the
// import wrote, "store_mb" the store's part of it; "import_cpu_s" the import's CPU time on all
// its threads, "peak_rss_mb" the peak memory of the process (run one benchmark per process to
// read it for that one). A file of 10,000,000 people beside it is run only when asked for.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "database/name_key.h"
#include "database/record_layouts.h"
#include "gedcom/import.h"
#include "gedcom/name_rule.h"
#include "gedcom/progress.h"
#include "platform/record_manager/engine.h"
#include "platform/text.h"

namespace {

using namespace zt;
namespace fs = std::filesystem;

constexpr int kPeople = 1000000;
constexpr int kBatch = 500000;  // records per transaction, as the typed writer commits

const fs::path kDir = fs::temp_directory_path() / "zt-bench-import";

// A record as the engine stores it: without its trailing blanks.
std::string_view Stored(std::string_view record) {
  const std::size_t last = record.find_last_not_of(' ');
  return record.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// Person k: parents 2k and 2k+1 (family k), so the tree is about 20 generations deep.
std::string Given(int k) {
  return "Given" + std::to_string(k % 50);
}
std::string Surname(int k) {
  return "Surname" + std::to_string(k % 997);
}

// Of every ten people, three have a surname of three syllables in one of six scripts.
std::string WrittenSurname(int k, bool foreign) {
  if (!foreign || k % 10 >= 3) return Surname(k);
  static const std::array<std::array<const char*, 10>, 6> kSyllables = {{
      {"Ив", "ан", "ов", "Пет", "ро", "ва", "Смир", "нов", "Ку", "зне"},
      {"Πα", "πα", "δό", "που", "λος", "Νι", "κο", "λά", "ου", "Γε"},
      {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周"},
      {"عب", "د", "الل", "ه", "مح", "م", "حس", "ن", "عل", "ي"},
      {"כה", "ן", "לו", "י", "מז", "רח", "פר", "ץ", "בי", "טון"},
      {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임"},
  }};
  const auto& s = kSyllables[static_cast<std::size_t>(k / 10 % 6)];
  const int n = k / 60;
  return std::string(s[static_cast<std::size_t>(n % 10)]) +
         s[static_cast<std::size_t>(n / 10 % 10)] + s[static_cast<std::size_t>(n / 100 % 10)];
}
int BirthYear(int k) {
  int gen = 0;
  while ((k >> gen) > 1) ++gen;
  return 2000 - 25 * gen;
}

void WriteGedcom(const fs::path& path, int people, bool foreign) {
  std::ofstream out(path, std::ios::binary);
  out << "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n";
  for (int k = 1; k <= people; ++k) {
    int y = BirthYear(k);
    out << "0 @I" << k << "@ INDI\n1 NAME " << Given(k) << " /" << WrittenSurname(k, foreign)
        << "/\n1 SEX " << (k % 2 == 0 ? 'M' : 'F') << "\n1 BIRT\n2 DATE 12 MAR " << y
        << "\n2 PLAC Town" << k % 500 << ", County\n1 DEAT\n2 DATE " << y + 60 << "\n";
    if (2 * k + 1 <= people) out << "1 FAMC @F" << k << "@\n";
    if (k >= 2) out << "1 FAMS @F" << k / 2 << "@\n";
  }
  for (int k = 1; 2 * k + 1 <= people; ++k) {
    out << "0 @F" << k << "@ FAM\n1 HUSB @I" << 2 * k << "@\n1 WIFE @I" << 2 * k + 1
        << "@\n1 CHIL @I" << k << "@\n";
  }
  out << "0 TRLR\n";
}

struct Db {
  sqlite3* db = nullptr;
  ~Db() { sqlite3_close(db); }
};
struct Stmt {
  sqlite3_stmt* s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "bare insert: %s: %s\n", sql.c_str(), error ? error : "?");
    std::abort();
  }
}

// One file shaped as the record manager shapes it (the record and one column per key, unique
// keys as unique indexes) and loaded the way its bulk-load mode loads it: journal in memory, no
// syncs, the cache the import's memory budget gives each file (and a map of half its size),
// the disk writing started at each commit, duplicate-key indexes built at the end with helper
// threads for their sorts.
// A quarter of the import's default budget, as the import gives each of its files.
std::int64_t CacheKib() {
  return static_cast<std::int64_t>(gedcom::DefaultMemoryBudget() / 4 / 1024);
}

struct BareFile {
  Db db;
  std::vector<bool> unique;
  int fd = -1;

  BareFile(const fs::path& path, std::vector<bool> unique_keys) : unique(std::move(unique_keys)) {
    sqlite3_open(path.c_str(), &db.db);
    Exec(db.db,
         "PRAGMA page_size = 4096; PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; "
         "PRAGMA cache_size = -" +
             std::to_string(CacheKib()) +
             "; PRAGMA mmap_size = " + std::to_string(CacheKib() * 512));
    std::string sql = "CREATE TABLE records(pos INTEGER PRIMARY KEY, data BLOB NOT NULL";
    for (std::size_t k = 0; k < unique.size(); ++k) sql += ", k" + std::to_string(k) + " BLOB";
    sql += ");";
    for (std::size_t k = 0; k < unique.size(); ++k) {
      if (unique[k])
        sql += "CREATE UNIQUE INDEX key" + std::to_string(k) + " ON records(k" + std::to_string(k) +
               ");";
    }
    Exec(db.db, sql);
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~BareFile() {
    if (fd >= 0) ::close(fd);
  }
  void Commit() {
    Exec(db.db, "COMMIT");
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  // Back to the rollback journal with full syncs; the duplicate-key indexes in one transaction.
  void Finish() {
    Exec(db.db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; PRAGMA threads = " +
                    std::to_string(platform::BulkLoadSortThreads()));
    std::string sql = "BEGIN;";
    for (std::size_t k = 0; k < unique.size(); ++k) {
      if (!unique[k])
        sql += "CREATE INDEX key" + std::to_string(k) + " ON records(k" + std::to_string(k) +
               ", pos);";
    }
    Exec(db.db, sql + "COMMIT;");
  }
};

void Bind(sqlite3_stmt* s, int i, std::string_view bytes) {
  sqlite3_bind_blob(s, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// The same person and family records the import writes, straight into SQLite.
void BareInsert(const fs::path& dir, int people, const database::NameKeyRule& rule) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  BareFile persons(dir / "p.db", {true, false, false, false});
  BareFile families(dir / "m.db", {true});
  BareFile places(dir / "l.db", {true, true});
  BareFile sources(dir / "s.db", {true, false});
  BareFile mail(dir / "a.db", {true, false});
  // The files of the batch; the person file leaves it once its last record is in.
  std::vector<BareFile*> all{&persons, &families, &places, &sources, &mail};
  Stmt ip, im, il;
  sqlite3_prepare_v2(persons.db.db,
                     "INSERT INTO records(data, k0, k1, k2, k3) VALUES(?1, ?2, ?3, ?4, ?5)", -1,
                     &ip.s, nullptr);
  sqlite3_prepare_v2(families.db.db, "INSERT INTO records(data, k0) VALUES(?1, ?2)", -1, &im.s,
                     nullptr);
  sqlite3_prepare_v2(places.db.db, "INSERT INTO records(data, k0, k1) VALUES(?1, ?2, ?3)", -1,
                     &il.s, nullptr);
  int pending = 0;
  auto begin = [&] {
    for (BareFile* f : all) Exec(f->db.db, "BEGIN");
  };
  auto commit = [&] {
    for (BareFile* f : all) f->Commit();
  };
  auto tick = [&] {
    if (++pending >= kBatch) {
      commit();
      begin();
      pending = 0;
    }
  };
  begin();
  for (int k = 0; k < 500; ++k) {
    database::Location l;
    l.SetCode(database::Location::code, k + 1);
    std::string name = "Town" + std::to_string(k) + ", County";
    l.Set(database::Location::placeName, name);
    Bind(il.s, 1, Stored(l.View()));
    Bind(il.s, 2, l.Raw(database::Location::code));
    Bind(il.s, 3, Upper(FitWidth(name, 40)));
    sqlite3_step(il.s);
    sqlite3_reset(il.s);
    tick();
  }
  database::Person p;
  for (int k = 1; k <= people; ++k) {
    p.Fill(' ');
    std::string name = Given(k) + " " + Surname(k);
    std::string key = database::BuildNameKey(name, rule);
    std::string ref = "I" + std::to_string(k);
    int y = BirthYear(k);
    p.SetCode(database::Person::code, k);
    p.Set(database::Person::name, name);
    p.Set(database::Person::nameKey, key);
    p.Set(database::Person::reference, ref);
    p.Set(database::Person::birthDate, "12 MAR " + std::to_string(y));
    p.Set(database::Person::deathDate, std::to_string(y + 60));
    p.SetCode(database::Person::placeCodes, k % 500 + 1);
    if (2 * k + 1 <= people) p.SetCode(database::Person::parentsMarriage, k);
    Bind(ip.s, 1, Stored(p.View()));
    Bind(ip.s, 2, p.Raw(database::Person::code));
    Bind(ip.s, 3, key);
    Bind(ip.s, 4, Upper(FitWidth(name, 40)));
    Bind(ip.s, 5, Upper(FitWidth(ref, 15)));
    sqlite3_step(ip.s);
    sqlite3_reset(ip.s);
    tick();
  }
  // The person file is finished on a thread of its own while the marriages go in.
  persons.Commit();
  all.erase(all.begin());
  std::thread finish_persons([&] { persons.Finish(); });
  database::Marriage m;
  for (int k = 1; 2 * k + 1 <= people; ++k) {
    m.Fill(' ');
    m.SetCode(database::Marriage::code, k);
    m.SetCode(database::Marriage::husbandCode, 2 * k);
    m.SetCode(database::Marriage::wifeCode, 2 * k + 1);
    Bind(im.s, 1, Stored(m.View()));
    Bind(im.s, 2, m.Raw(database::Marriage::code));
    sqlite3_step(im.s);
    sqlite3_reset(im.s);
    tick();
  }
  commit();
  for (BareFile* f : all) f->Finish();
  finish_persons.join();
}

// CPU time of the whole process, every thread's, so far.
double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double PeakRssMb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// What one run writes, in a folder of its own beside the generated files it shares with other
// runs, so that two runs at once do not write into each other's databases.
struct RunFolder {
  fs::path path;
  RunFolder() {
    std::string name = (kDir / "run-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    path = name;
  }
  ~RunFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
};

void BM_ImportMillionPeople(benchmark::State& state) {
  // As the record manager sets SQLite up, before the bare insert starts it.
  static const bool memory_count_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  benchmark::DoNotOptimize(memory_count_off);
  const int people = static_cast<int>(state.range(0));
  const bool foreign = state.range(1) != 0;
  fs::create_directories(kDir);
  const fs::path ged =
      kDir / ("people-" + std::to_string(people) + (foreign ? "-scripts" : "") + ".ged");
  if (!fs::exists(ged)) {
    // Written aside and renamed, so that a run started meanwhile never reads half a file.
    const fs::path part = ged.string() + ".part-" + std::to_string(::getpid());
    WriteGedcom(part, people, foreign);
    fs::rename(part, ged);
  }
  const RunFolder run;
  const database::NameKeyRule rule = gedcom::DefaultNameKeyRule();
  double import_s = 0, bare_s = 0, db_bytes = 0, store_bytes = 0, import_cpu_s = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    BareInsert(run.path / "bare", people, rule);
    auto t1 = std::chrono::steady_clock::now();
    gedcom::ImportRequest request;
    request.gedcom_path = ged.string();
    request.data_dir = (run.path / "db").string();
    request.replace = true;
    std::size_t told = 0;
    request.progress = [&told](const gedcom::ImportProgress& p) {
      told += gedcom::ProgressText(p).size();
    };
    const double cpu0 = CpuSeconds();
    gedcom::ImportResult r = gedcom::ImportGedcom(request);
    benchmark::DoNotOptimize(told);
    auto t2 = std::chrono::steady_clock::now();
    import_cpu_s += CpuSeconds() - cpu0;
    if (r.status != gedcom::ImportStatus::kOk || r.counts.people != people) {
      state.SkipWithError(("import failed: " + r.message).c_str());
      break;
    }
    for (const auto& entry : fs::directory_iterator(request.data_dir)) {
      if (!entry.is_regular_file() || entry.path().extension() == ".TXT") continue;
      db_bytes += static_cast<double>(entry.file_size());
      if (entry.path().filename() == database::kSpellingFileName)
        store_bytes += static_cast<double>(entry.file_size());
    }
    bare_s += std::chrono::duration<double>(t1 - t0).count();
    import_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["import_s"] = import_s / n;
  state.counters["bare_insert_s"] = bare_s / n;
  state.counters["ratio"] = bare_s > 0 ? import_s / bare_s : 0;
  state.counters["import_cpu_s"] = import_cpu_s / n;
  // The process's peak, the bare insert's included: run one benchmark a process to read it.
  state.counters["peak_rss_mb"] = PeakRssMb();
  state.counters["db_mb"] = db_bytes / n / 1e6;
  state.counters["store_mb"] = store_bytes / n / 1e6;
  state.SetLabel(foreign ? "30% of surnames in other scripts" : "ASCII");
}
BENCHMARK(BM_ImportMillionPeople)
    ->Args({kPeople, 0})
    ->Args({kPeople, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// Ten times as many, for the memory that must not grow with the file: about two minutes and
// 1.8 GB of file generated once, so only when asked for by name
// (--benchmark_filter=TenMillion).
BENCHMARK(BM_ImportMillionPeople)
    ->Name("BM_ImportTenMillionPeople")
    ->Args({10 * kPeople, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
