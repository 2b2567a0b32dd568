// The GEDCOM import of a generated file of 1,000,000 people, against a bare SQLite bulk insert
// of the same records (same table shape, keys and batch size) in the same run.
// "ratio" = import / bare insert.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "database/name_key.h"
#include "database/record_layouts.h"
#include "gedcom/import.h"
#include "gedcom/name_rule.h"
#include "platform/text.h"

namespace {

using namespace zt;
namespace fs = std::filesystem;

constexpr int kPeople = 1000000;
constexpr int kBatch = 20000;  // records per transaction, as the typed writer commits

const fs::path kDir = fs::temp_directory_path() / "zt-bench-import";

// Person k: parents 2k and 2k+1 (family k), so the tree is about 20 generations deep.
std::string Given(int k) {
  return "Given" + std::to_string(k % 50);
}
std::string Surname(int k) {
  return "Surname" + std::to_string(k % 997);
}
int BirthYear(int k) {
  int gen = 0;
  while ((k >> gen) > 1) ++gen;
  return 2000 - 25 * gen;
}

void WriteGedcom(const fs::path& path, int people) {
  std::ofstream out(path, std::ios::binary);
  out << "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n";
  for (int k = 1; k <= people; ++k) {
    int y = BirthYear(k);
    out << "0 @I" << k << "@ INDI\n1 NAME " << Given(k) << " /" << Surname(k) << "/\n1 SEX "
        << (k % 2 == 0 ? 'M' : 'F') << "\n1 BIRT\n2 DATE 12 MAR " << y << "\n2 PLAC Town" << k % 500
        << ", County\n1 DEAT\n2 DATE " << y + 60 << "\n";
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

void Exec(sqlite3* db, const char* sql) {
  sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// One file shaped as the record manager shapes it: the record and one column per key.
sqlite3* OpenBare(const fs::path& path, int keys, const char* unique_key1) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, "PRAGMA page_size = 4096; PRAGMA journal_mode = DELETE; PRAGMA cache_size = -131072");
  std::string sql = "CREATE TABLE records(pos INTEGER PRIMARY KEY, data BLOB NOT NULL";
  for (int k = 0; k < keys; ++k) sql += ", k" + std::to_string(k) + " BLOB";
  sql += "); CREATE UNIQUE INDEX key0 ON records(k0);";
  for (int k = 1; k < keys; ++k) {
    sql += std::string(unique_key1 && k == 1 ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + "key" +
           std::to_string(k) + " ON records(k" + std::to_string(k) +
           (unique_key1 && k == 1 ? "" : ", pos") + ");";
  }
  Exec(db, sql.c_str());
  return db;
}

void Bind(sqlite3_stmt* s, int i, std::string_view bytes) {
  sqlite3_bind_blob(s, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// The same person and family records the import writes, straight into SQLite.
void BareInsert(const fs::path& dir, int people, const database::NameKeyRule& rule) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  Db persons{OpenBare(dir / "p.db", 4, nullptr)};
  Db families{OpenBare(dir / "m.db", 1, nullptr)};
  Db places{OpenBare(dir / "l.db", 2, "unique")};
  Stmt ip, im, il;
  sqlite3_prepare_v2(persons.db,
                     "INSERT INTO records(data, k0, k1, k2, k3) VALUES(?1, ?2, ?3, ?4, ?5)", -1,
                     &ip.s, nullptr);
  sqlite3_prepare_v2(families.db, "INSERT INTO records(data, k0) VALUES(?1, ?2)", -1, &im.s,
                     nullptr);
  sqlite3_prepare_v2(places.db, "INSERT INTO records(data, k0, k1) VALUES(?1, ?2, ?3)", -1, &il.s,
                     nullptr);
  int pending = 0;
  auto begin = [&] {
    for (sqlite3* d : {persons.db, families.db, places.db}) Exec(d, "BEGIN");
  };
  auto commit = [&] {
    for (sqlite3* d : {persons.db, families.db, places.db}) Exec(d, "COMMIT");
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
    Bind(il.s, 1, l.View());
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
    Bind(ip.s, 1, p.View());
    Bind(ip.s, 2, p.Raw(database::Person::code));
    Bind(ip.s, 3, key);
    Bind(ip.s, 4, Upper(FitWidth(name, 40)));
    Bind(ip.s, 5, Upper(FitWidth(ref, 15)));
    sqlite3_step(ip.s);
    sqlite3_reset(ip.s);
    tick();
  }
  database::Marriage m;
  for (int k = 1; 2 * k + 1 <= people; ++k) {
    m.Fill(' ');
    m.SetCode(database::Marriage::code, k);
    m.SetCode(database::Marriage::husbandCode, 2 * k);
    m.SetCode(database::Marriage::wifeCode, 2 * k + 1);
    Bind(im.s, 1, m.View());
    Bind(im.s, 2, m.Raw(database::Marriage::code));
    sqlite3_step(im.s);
    sqlite3_reset(im.s);
    tick();
  }
  commit();
}

void BM_ImportMillionPeople(benchmark::State& state) {
  const int people = static_cast<int>(state.range(0));
  fs::create_directories(kDir);
  const fs::path ged = kDir / ("people-" + std::to_string(people) + ".ged");
  if (!fs::exists(ged)) WriteGedcom(ged, people);
  const database::NameKeyRule rule = gedcom::DefaultNameKeyRule();
  double import_s = 0, bare_s = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    BareInsert(kDir / "bare", people, rule);
    auto t1 = std::chrono::steady_clock::now();
    gedcom::ImportRequest request;
    request.gedcom_path = ged.string();
    request.data_dir = (kDir / "db").string();
    request.replace = true;
    gedcom::ImportResult r = gedcom::ImportGedcom(request);
    auto t2 = std::chrono::steady_clock::now();
    if (r.status != gedcom::ImportStatus::kOk || r.counts.people != people) {
      state.SkipWithError(("import failed: " + r.message).c_str());
      break;
    }
    bare_s += std::chrono::duration<double>(t1 - t0).count();
    import_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["import_s"] = import_s / n;
  state.counters["bare_insert_s"] = bare_s / n;
  state.counters["ratio"] = bare_s > 0 ? import_s / bare_s : 0;
  fs::remove_all(kDir / "bare");
  fs::remove_all(kDir / "db");
}
BENCHMARK(BM_ImportMillionPeople)
    ->Arg(kPeople)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
