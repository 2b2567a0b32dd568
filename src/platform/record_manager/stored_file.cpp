#include "platform/record_manager/stored_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/record_manager/status.h"

namespace zt::platform {

namespace st = record_status;

namespace {

constexpr int kApplicationId = 0x5A54524D;  // marks a file as ours
constexpr int kFormatVersion = 1;
constexpr int kLoadingVersion = -1;            // a bulk load not yet finished: not a whole file
constexpr int kBusyMillis = 200;               // a short wait for another process's write lock
constexpr std::int64_t kMapBytes = 1ll << 31;  // mapped at most (SQLite caps it lower)

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::string UserVersion(int version) {
  return "PRAGMA user_version = " + std::to_string(version) + ";";
}

// A failure of the check itself: a file SQLite cannot read as ours is not ours.
int CheckFailure(int rc) {
  const int status = StatusOf(rc);
  return status == st::kIoError ? st::kNotADatabaseFile : status;
}

// Ours, whole, and with its layout: anything else is not a file of this engine.
int CheckStoredFile(sqlite3* db, off_t file_bytes, FileSpec& spec) {
  sqlite::Statement s;
  int rc = sqlite::Prepare(db,
                           "SELECT (SELECT application_id FROM pragma_application_id), "
                           "(SELECT page_count FROM pragma_page_count), "
                           "(SELECT page_size FROM pragma_page_size), "
                           "(SELECT spec FROM file_spec), "
                           "(SELECT user_version FROM pragma_user_version)",
                           s);
  if (rc != SQLITE_OK) return CheckFailure(rc);
  sqlite::StatementUse use(s.get());
  rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW) return CheckFailure(rc);
  if (sqlite3_column_int(s.get(), 0) != kApplicationId) return st::kNotADatabaseFile;
  // A bulk load that never finished left a file without all its indexes.
  if (sqlite3_column_int(s.get(), 4) == kLoadingVersion) return st::kNotADatabaseFile;
  // A file cut short (a copy that stopped, a disk that filled) is not whole.
  const std::int64_t bytes = sqlite3_column_int64(s.get(), 1) * sqlite3_column_int64(s.get(), 2);
  if (bytes > static_cast<std::int64_t>(file_bytes)) return st::kNotADatabaseFile;
  const auto* stored = static_cast<const char*>(sqlite3_column_blob(s.get(), 3));
  const int length = sqlite3_column_bytes(s.get(), 3);
  if (stored == nullptr || ParseFileSpec(std::string_view(stored, static_cast<std::size_t>(length)),
                                         spec) != st::kSuccess) {
    return st::kNotADatabaseFile;
  }
  return st::kSuccess;
}

}  // namespace

int StatusOf(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return st::kFileLocked;
    case SQLITE_FULL:
      return st::kDiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return st::kAccessDenied;
    case SQLITE_NOTADB:
      return st::kNotADatabaseFile;
    case SQLITE_CONSTRAINT:
      return st::kDuplicateKey;
    default:
      return st::kIoError;
  }
}

int ExecStatus(sqlite3* db, const std::string& sql) {
  const int rc = Exec(db, sql.c_str());
  return rc == SQLITE_OK ? st::kSuccess : StatusOf(rc);
}

int StepOnce(sqlite3_stmt* s) {
  sqlite::StatementUse use(s);
  const int rc = sqlite3_step(s);
  return rc == SQLITE_DONE ? st::kSuccess : StatusOf(rc);
}

std::string KeyColumn(std::size_t k) {
  return "k" + std::to_string(k);
}

std::string MarkWhole() {
  return UserVersion(kFormatVersion);
}

std::string MarkUnfinished() {
  return UserVersion(kLoadingVersion);
}

std::string_view StoredForm(const FileSpec& spec, std::string_view record) {
  if (record.size() != spec.record_length) return record;
  // Most of a record is its blank tail: eight bytes looked at a time.
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::size_t end = record.size();
  for (std::uint64_t word = 0; end >= sizeof word; end -= sizeof word) {
    std::memcpy(&word, record.data() + end - sizeof word, sizeof word);
    if (word != kBlanks) break;
  }
  while (end > 0 && record[end - 1] == ' ') --end;
  return record.substr(0, end);
}

std::string_view WholeRecord(const FileSpec& spec, const void* bytes, int size,
                             std::string& whole) {
  const std::string_view stored(bytes ? static_cast<const char*>(bytes) : "",
                                static_cast<std::size_t>(size));
  if (stored.size() >= spec.record_length) return stored;
  whole.assign(stored);
  whole.resize(spec.record_length, ' ');
  return whole;
}

int OpenStoredFile(const std::string& host, bool read_only, OpenFile& f) {
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) {
    return errno == EACCES ? st::kAccessDenied : st::kFileNotFound;
  }
  if (!S_ISREG(info.st_mode)) return st::kNotADatabaseFile;
  if (::access(host.c_str(), R_OK) != 0) return st::kAccessDenied;

  sqlite3* raw = nullptr;
  const int flags =
      (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(host.c_str(), &raw, flags, nullptr);
  f.db.reset(raw);
  if (rc != SQLITE_OK) return StatusOf(rc);
  sqlite3_busy_timeout(raw, kBusyMillis);
  // A cache of this connection's own (nothing is written to the file by it) that holds the
  // whole file, taken only as pages are used: an import's inserts into the name indexes stay
  // in memory, and a chart reads each page from the disk once. Reads go through a memory map
  // of the file instead of a copy into the cache. Neither changes what a write makes durable.
  const std::int64_t cache_kib = std::max<std::int64_t>(kLeastCacheKib, info.st_size / 1024 + 1024);
  (void)Exec(raw, ("PRAGMA cache_size = -" + std::to_string(cache_kib) +
                   "; PRAGMA mmap_size = " + std::to_string(kMapBytes))
                      .c_str());
  sqlite3_extended_result_codes(raw, 1);
  f.read_only = read_only || sqlite3_db_readonly(raw, "main") == 1;
  return CheckStoredFile(raw, info.st_size, f.spec);
}

int PrepareStatements(OpenFile& f) {
  sqlite3* db = f.db.get();
  const std::size_t n = f.spec.keys.size();
  f.keys.resize(n);
  auto prep = [&](const std::string& sql, sqlite::Statement& s) {
    return sqlite::Prepare(db, sql, s) == SQLITE_OK;
  };
  for (std::size_t k = 0; k < n; ++k) {
    const std::string c = KeyColumn(k);
    const bool dup = f.spec.keys[k].duplicates;
    // A unique key orders by itself; duplicates by (key, pos), the insertion order.
    const std::string order = dup ? " ORDER BY " + c + ", pos" : " ORDER BY " + c;
    const std::string desc =
        dup ? " ORDER BY " + c + " DESC, pos DESC" : " ORDER BY " + c + " DESC";
    const std::string after =
        dup ? "(" + c + ", pos) > ((SELECT " + c + " FROM records WHERE pos = ?1), ?1)"
            : c + " > (SELECT " + c + " FROM records WHERE pos = ?1)";
    // Every record after one whose key is given (?2), in order: stepped by Get Next.
    const std::string after_key = dup ? "(" + c + ", pos) > (?2, ?1)" : c + " > ?2";
    KeyStatements& s = f.keys[k];
    if (!prep("SELECT pos, data FROM records WHERE " + c + " = ?1" + order + " LIMIT 1", s.equal) ||
        !prep("SELECT pos, data FROM records WHERE " + c + " >= ?1" + order + " LIMIT 1",
              s.greater_or_equal) ||
        !prep("SELECT pos, data FROM records WHERE " + after + order + " LIMIT 1", s.next) ||
        !prep("SELECT pos, data FROM records WHERE " + after_key + order, s.onward) ||
        !prep("SELECT pos, data FROM records WHERE " + c + " IS NOT NULL" + desc + " LIMIT 1",
              s.last)) {
      return st::kNotADatabaseFile;
    }
  }
  std::string columns, values, sets;
  for (std::size_t k = 0; k < n; ++k) {
    columns += ", " + KeyColumn(k);
    values += ", ?" + std::to_string(k + 2);
    sets += ", " + KeyColumn(k) + " = ?" + std::to_string(k + 2);
  }
  if (!prep("SELECT data FROM records WHERE pos = ?1", f.direct) ||
      !prep("INSERT INTO records(data" + columns + ") VALUES(?1" + values + ")", f.insert) ||
      !prep("UPDATE records SET data = ?1" + sets + " WHERE pos = ?" + std::to_string(n + 2),
            f.update) ||
      !prep("DELETE FROM records WHERE pos = ?1", f.erase) || !prep("BEGIN IMMEDIATE", f.begin) ||
      !prep("COMMIT", f.commit) || !prep("ROLLBACK", f.rollback) ||
      !prep("BEGIN DEFERRED", f.begin_read)) {
    return st::kNotADatabaseFile;
  }
  return st::kSuccess;
}

int CreateStoredFile(const std::string& host, std::string_view spec_bytes, std::uint64_t unique,
                     bool synced) {
  struct stat info {};
  // A file that exists is never overwritten: its records must not be lost.
  if (::lstat(host.c_str(), &info) == 0) return st::kFileExists;
  FileSpec spec;
  if (const int status = ParseFileSpec(spec_bytes, spec); status != st::kSuccess) return status;
  // Built under a temporary name beside the target and then linked into place, which fails
  // rather than replace a file that appeared meanwhile.
  const std::string temp =
      host + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(unique);
  int status = st::kSuccess;
  {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(temp.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite::Connection db(raw);
    if (rc != SQLITE_OK) {
      ::unlink(temp.c_str());
      return st::kCreateIoError;
    }
    // The same three transactions either way, so that the file's bytes are the same.
    std::string sql = std::string("PRAGMA page_size = 4096; PRAGMA journal_mode = DELETE; ") +
                      (synced ? "" : "PRAGMA synchronous = OFF; ") +
                      "PRAGMA application_id = " + std::to_string(kApplicationId) + "; " +
                      MarkWhole() +
                      " BEGIN; CREATE TABLE file_spec(spec BLOB NOT NULL); "
                      "CREATE TABLE records(pos INTEGER PRIMARY KEY, data BLOB NOT NULL";
    for (std::size_t k = 0; k < spec.keys.size(); ++k) sql += ", " + KeyColumn(k) + " BLOB";
    sql += ");";
    for (std::size_t k = 0; k < spec.keys.size(); ++k) {
      const std::string c = KeyColumn(k);
      sql += spec.keys[k].duplicates
                 ? "CREATE INDEX key" + std::to_string(k) + " ON records(" + c + ", pos);"
                 : "CREATE UNIQUE INDEX key" + std::to_string(k) + " ON records(" + c + ");";
    }
    if (Exec(raw, sql.c_str()) != SQLITE_OK) status = st::kCreateIoError;
    sqlite::Statement put;
    if (status == st::kSuccess &&
        sqlite::Prepare(raw, "INSERT INTO file_spec(spec) VALUES(?1)", put) == SQLITE_OK) {
      sqlite3_bind_blob(put.get(), 1, spec_bytes.data(), static_cast<int>(spec_bytes.size()),
                        SQLITE_STATIC);
      if (StepOnce(put.get()) != st::kSuccess) status = st::kCreateIoError;
    } else {
      status = st::kCreateIoError;
    }
    put.reset();
    if (status == st::kSuccess && Exec(raw, "COMMIT") != SQLITE_OK) status = st::kCreateIoError;
  }
  if (status == st::kSuccess && ::link(temp.c_str(), host.c_str()) != 0) {
    status = errno == EEXIST ? st::kFileExists : st::kCreateIoError;
  }
  ::unlink(temp.c_str());
  return status;
}

}  // namespace zt::platform
