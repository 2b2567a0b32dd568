// The record manager engine on SQLite. A file is a database holding its Create specification
// and one table of records; each key is a column stored already mapped through its collating
// sequence (so every comparison is plain byte order), NULL for a null-value key, with an
// index on (key, pos) so that duplicates keep their insertion order.
#include "platform/record_manager/engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/host_files.h"
#include "platform/record_manager/file_spec.h"
#include "platform/record_manager/sqlite_handle.h"

namespace zt::platform {

namespace st = record_status;
namespace op = record_op;

namespace {

constexpr int kApplicationId = 0x5A54524D;  // marks a file as ours
constexpr int kFormatVersion = 1;
constexpr int kLoadingVersion = -1;            // a bulk load not yet finished: not a whole file
constexpr int kBusyMillis = 200;               // a short wait for another process's write lock
constexpr std::int64_t kCacheKib = 131072;     // the page cache at least, in KiB
constexpr std::int64_t kMapBytes = 1ll << 31;  // mapped at most (SQLite caps it lower)
constexpr std::int64_t kBulkCacheKib = 2 * 1024 * 1024;  // a bulk load's cache at most
constexpr char kMagic[4] = {'Z', 'T', 'R', 'M'};

// Layout of the position block (the engine's own): magic, slot, generation, current record
// (0 = none), key path (-1 = none). Integers little-endian.
constexpr std::size_t kSlotAt = 4, kGenerationAt = 8, kPosAt = 12, kPathAt = 20;

void Put32(std::span<char> b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
std::uint32_t Get32(std::span<const char> b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
void Put64(std::span<char> b, std::size_t at, std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  Put32(b, at, static_cast<std::uint32_t>(u));
  Put32(b, at + 4, static_cast<std::uint32_t>(u >> 32));
}
std::int64_t Get64(std::span<const char> b, std::size_t at) {
  return static_cast<std::int64_t>(Get32(b, at) |
                                   (static_cast<std::uint64_t>(Get32(b, at + 4)) << 32));
}

// The status of a failed SQLite call.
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

// The file name of an Open or Create: the key buffer up to a zero byte, less its trailing
// blanks. The name comes from a blank-padded field, so a blank inside it (a data folder
// "C:\MY FAMILY\") is part of the name, and only the blanks after it end it.
std::string PathOf(const std::string& key_buffer) {
  std::string_view name(key_buffer);
  name = name.substr(0, name.find('\0'));
  const std::size_t last = name.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view{}
                                                    : name.substr(0, last + 1));
}

std::string KeyColumn(std::size_t k) {
  return "k" + std::to_string(k);
}

// A record of the file's own length is stored without its trailing blanks (most of a person
// record is blank) and read back padded: a stored record shorter than the record length was
// cut there, a longer one (the variable part of a variable-length record) is kept whole.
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

// The record as it was given, from its stored form; whole holds it when it must be padded.
std::string_view WholeRecord(const FileSpec& spec, const void* bytes, int size,
                             std::string& whole) {
  const std::string_view stored(bytes ? static_cast<const char*>(bytes) : "",
                                static_cast<std::size_t>(size));
  if (stored.size() >= spec.record_length) return stored;
  whole.assign(stored);
  whole.resize(spec.record_length, ' ');
  return whole;
}

struct KeyStatements {
  sqlite::Statement equal, greater_or_equal, next, onward, last;
};

struct OpenFile {
  sqlite::Connection db;
  FileSpec spec;
  bool read_only = false;
  bool in_transaction = false;
  bool reading = false;  // in a read transaction of BeginReads
  // The record last handed out in the read transaction, as stored (0 = none): while the file
  // holds still, a Get Direct of it or a Get Next from it need not look it up again.
  std::int64_t last_pos = 0;
  std::string last_stored;
  // Get Next inside a read transaction: the statement of the records after one record along a
  // key, left stepping, so that the Get Next after it is one step instead of a search.
  struct Cursor {
    sqlite3_stmt* stmt = nullptr;  // stepping; null when none
    std::size_t key = 0;
    std::int64_t pos = 0;  // the record it delivered last
    std::string from;      // the key bound to it
  } cursor;
  platform::UniqueFd writeback;         // a bulk load's file, to start the disk writing early
  std::string key_forms;                // scratch of a write: the keys of its record
  std::vector<std::size_t> key_starts;  // where each key starts in key_forms
  bool bulk = false;                    // opened in bulk-load mode: finished at Close
  std::vector<std::string> deferred;    // CREATE INDEX statements run when the load finishes
  std::vector<KeyStatements> keys;
  sqlite::Statement direct, insert, update, erase, begin, commit, rollback, begin_read;
};

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Prepares every statement of an open file once.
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

// Runs a one-shot statement that returns nothing.
int StepOnce(sqlite3_stmt* s) {
  sqlite::StatementUse use(s);
  const int rc = sqlite3_step(s);
  return rc == SQLITE_DONE ? st::kSuccess : StatusOf(rc);
}

// Runs SQL whose failure is a status.
int ExecStatus(sqlite3* db, const std::string& sql) {
  const int rc = Exec(db, sql.c_str());
  return rc == SQLITE_OK ? st::kSuccess : StatusOf(rc);
}

std::string UserVersion(int version) {
  return "PRAGMA user_version = " + std::to_string(version) + ";";
}

// Starts a bulk load: the file is marked unfinished, the journal kept in memory and nothing
// synced. The file is mapped up to half its cache's size: the map spares the index builds a
// copy of each page they read into the cache, but every page mapped stays resident beside the
// cache, so the two together stay within one and a half times the cache the caller bounds. On a
// file without records the indexes of duplicate keys are dropped, to be built in one pass at the
// end; unique indexes stay, so a duplicate is refused as it is inserted.
int BeginBulkLoad(OpenFile& f, const std::string& host, std::int64_t cache_kib) {
  sqlite3* db = f.db.get();
  // Only a hint to the system: without it the file is written all the same.
  f.writeback = platform::UniqueFd(::open(host.c_str(), O_RDONLY | O_CLOEXEC));
  if (const int status =
          ExecStatus(db,
                     "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; "
                     "PRAGMA mmap_size = " +
                         std::to_string(cache_kib * 512) + "; PRAGMA cache_size = -" +
                         std::to_string(cache_kib) + ";");
      status != st::kSuccess) {
    return status;
  }
  bool empty = false;
  {
    sqlite::Statement s;
    if (sqlite::Prepare(db, "SELECT NOT EXISTS (SELECT 1 FROM records)", s) != SQLITE_OK) {
      return st::kNotADatabaseFile;
    }
    sqlite::StatementUse use(s.get());
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return StatusOf(rc);
    empty = sqlite3_column_int(s.get(), 0) == 1;
  }
  std::string sql = "BEGIN IMMEDIATE; " + UserVersion(kLoadingVersion);
  for (std::size_t k = 0; empty && k < f.spec.keys.size(); ++k) {
    if (!f.spec.keys[k].duplicates) continue;
    const std::string name = "key" + std::to_string(k);
    sql += "DROP INDEX IF EXISTS " + name + ";";
    f.deferred.push_back("CREATE INDEX " + name + " ON records(" + KeyColumn(k) + ", pos);");
  }
  sql += "COMMIT;";
  if (const int status = ExecStatus(db, sql); status != st::kSuccess) {
    (void)Exec(db, "ROLLBACK");  // the first failure is the answer; nothing was kept
    f.deferred.clear();
    return status;
  }
  f.bulk = true;
  return st::kSuccess;
}

// A bulk load commits without syncing; the system is asked to start writing what was
// committed, so that the sync at its end finds most of the file on the disk already.
void StartWriteback(const OpenFile& f) {
  if (f.writeback.valid()) (void)::sync_file_range(f.writeback.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

// Ends a bulk load: back to the rollback journal and full syncs, then the deferred indexes
// are built and the file marked whole in one transaction, whose commit also syncs every page
// the load wrote. On failure the file stays marked unfinished.
int FinishBulkLoad(OpenFile& f) {
  sqlite3* db = f.db.get();
  f.bulk = false;
  if (const int status = ExecStatus(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;");
      status != st::kSuccess) {
    return status;
  }
  // The sorts of the index builds on the machine's other cores; the indexes are the same.
  std::string sql =
      "PRAGMA threads = " + std::to_string(BulkLoadSortThreads()) + "; BEGIN IMMEDIATE;";
  for (const std::string& create : f.deferred) sql += create;
  sql += UserVersion(kFormatVersion) + "COMMIT;";
  f.deferred.clear();
  const int status = ExecStatus(db, sql);
  if (status != st::kSuccess) (void)Exec(db, "ROLLBACK");  // as above: status tells
  return status;
}

}  // namespace

struct RecordEngine::Impl {
  explicit Impl(Dos& d) : dos(d) {}

  struct Slot {
    std::uint32_t generation = 1;
    std::unique_ptr<OpenFile> file;
  };

  Dos& dos;
  std::vector<Slot> slots;
  bool in_transaction = false;
  int read_depth = 0;  // BeginReads not yet ended
  std::uint64_t temp_counter = 0;
  std::int64_t bulk_cache_kib = 0;  // SetBulkLoadCacheKib's; 0: BulkLoadCacheKib()
  // Files closed aside, finishing on threads of their own; last, so that the engine's end
  // waits for them before anything else goes.
  std::vector<std::future<int>> closing;

  // The open file a position block refers to, or null.
  OpenFile* Resolve(std::span<const char> block) {
    if (std::memcmp(block.data(), kMagic, 4) != 0) return nullptr;
    const std::uint32_t slot = Get32(block, kSlotAt);
    if (slot >= slots.size() || slots[slot].generation != Get32(block, kGenerationAt)) {
      return nullptr;
    }
    return slots[slot].file.get();
  }

  // Closes a file taken out of the engine: commits its part of a transaction and finishes a
  // bulk load. A commit or a finish that fails is the status: the records it held are not there.
  static int CloseFile(OpenFile& f) {
    EndRead(f);
    int status = st::kSuccess;
    if (f.in_transaction) {
      status = StepOnce(f.commit.get());
      if (status != st::kSuccess) (void)StepOnce(f.rollback.get());  // status tells
      f.in_transaction = false;
    }
    if (f.bulk && status == st::kSuccess) status = FinishBulkLoad(f);
    return status;
  }

  // Takes the slot's file out of the engine; the slot's blocks no longer reach it.
  std::unique_ptr<OpenFile> TakeSlot(std::uint32_t slot) {
    Slot& s = slots[slot];
    std::unique_ptr<OpenFile> f = std::move(s.file);
    ++s.generation;
    return f;
  }

  int CloseSlot(std::uint32_t slot) {
    std::unique_ptr<OpenFile> f = TakeSlot(slot);
    return f ? CloseFile(*f) : st::kSuccess;
  }

  int CloseAside(std::span<char> block) {
    std::shared_ptr<OpenFile> f = TakeSlot(Get32(block, kSlotAt));
    std::memset(block.data(), ' ', kPositionBlockSize);
    try {
      closing.push_back(std::async(std::launch::async, [f] { return CloseFile(*f); }));
    } catch (const std::system_error&) {
      return CloseFile(*f);  // no thread to be had: closed here and now
    }
    return st::kSuccess;
  }

  int WaitForCloses() {
    int result = st::kSuccess;
    for (std::future<int>& c : closing) {
      const int status = c.get();
      if (result == st::kSuccess) result = status;
    }
    closing.clear();
    return result;
  }

  void CloseAll() {
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
      if (slots[i].file) (void)CloseSlot(i);  // a reset closes all; no caller to tell
    }
    (void)WaitForCloses();
    in_transaction = false;
  }

  int Open(std::span<char> block, const std::string& key_buffer, int mode);
  int Create(std::span<const char> data, std::uint16_t data_length, const std::string& key_buffer);
  int Close(std::span<char> block);
  int Read(int operation, OpenFile& f, std::span<char> block, std::span<char> data,
           std::uint16_t& data_length, std::string& key_buffer, int key_number);
  int Write(int operation, OpenFile& f, std::span<char> block, std::span<char> data,
            std::uint16_t& data_length, std::string& key_buffer, int key_number);
  // Get Next inside a read transaction from the record delivered last (current).
  int ReadOnward(OpenFile& f, std::size_t k, std::int64_t current, std::span<char> block,
                 std::span<char> data, std::uint16_t& data_length, std::string& key_buffer);
  int Transaction(int operation);

  // Inside BeginReads, a file's first read opens its read transaction. A failed read may have
  // ended it already (SQLite rolls back on some errors), so the connection itself is asked.
  int JoinReads(OpenFile& f) {
    if (read_depth == 0 || f.in_transaction || !sqlite3_get_autocommit(f.db.get())) {
      return st::kSuccess;
    }
    f.last_pos = 0;
    StopCursor(f);
    const int status = StepOnce(f.begin_read.get());
    if (status == st::kSuccess) f.reading = true;
    return status;
  }
  // True when the file is in its read transaction still (an error may have rolled it back).
  static bool Holding(const OpenFile& f) {
    return f.reading && !sqlite3_get_autocommit(f.db.get());
  }
  // Ends the file's read transaction; a read-only one cannot fail to commit anything.
  static void StopCursor(OpenFile& f) {
    if (f.cursor.stmt == nullptr) return;
    sqlite3_reset(f.cursor.stmt);
    sqlite3_clear_bindings(f.cursor.stmt);
    f.cursor.stmt = nullptr;
    f.cursor.pos = 0;
  }
  static void EndRead(OpenFile& f) {
    f.last_pos = 0;
    StopCursor(f);
    if (!f.reading) return;
    f.reading = false;
    if (!sqlite3_get_autocommit(f.db.get())) (void)StepOnce(f.commit.get());
  }

  // Hands a found record to the caller and makes it the current one along key_number.
  int Deliver(OpenFile& f, std::int64_t pos, const void* bytes, int size, std::span<char> block,
              std::span<char> data, std::uint16_t& data_length, std::string& key_buffer,
              int key_number);
  int JoinTransaction(OpenFile& f) {
    EndRead(f);
    if (!in_transaction || f.in_transaction) return st::kSuccess;
    const int status = StepOnce(f.begin.get());
    if (status == st::kSuccess) f.in_transaction = true;
    return status;
  }
};

// A file being built is not yet as large as the cache it needs: a cache too small for it
// writes pages out and reads them back for every index, so it may grow to a quarter of the
// machine's memory (pages are taken only as the file grows).
std::int64_t BulkLoadCacheKib() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGE_SIZE);
  const std::int64_t memory_kib =
      pages > 0 && page > 0 ? static_cast<std::int64_t>(pages) * (page / 1024) : 0;
  return std::max(kCacheKib, std::min(kBulkCacheKib, memory_kib / 4));
}

int BulkLoadSortThreads() {
  constexpr unsigned kMost = 8;  // SQLite's own cap on worker threads
  return static_cast<int>(std::min(kMost, std::max(1u, std::thread::hardware_concurrency()) - 1));
}

namespace {

// SQLite counts the memory it holds under a lock that every connection takes at every
// allocation, so an import's writer and the file finishing beside it wait on each other.
// Nothing here reads the count: it is turned off once, before SQLite starts (a later call is
// refused by SQLite and changes nothing).
void SetUpLibrary() {
  static const bool done = [] {
    (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)done;
}

}  // namespace

RecordEngine::RecordEngine(Dos& dos) : impl_(std::make_unique<Impl>(dos)) {
  SetUpLibrary();
}
RecordEngine::~RecordEngine() = default;

void RecordEngine::BeginReads() {
  ++impl_->read_depth;
}

void RecordEngine::EndReads() {
  if (impl_->read_depth == 0 || --impl_->read_depth > 0) return;
  for (Impl::Slot& s : impl_->slots) {
    if (s.file) Impl::EndRead(*s.file);
  }
}

int RecordEngine::CloseAside(std::span<char> block) {
  if (!loaded_) return st::kNotLoaded;
  if (block.size() < kPositionBlockSize) return st::kPositionBlockTooShort;
  if (impl_->Resolve(block) == nullptr) return st::kFileNotOpen;
  return impl_->CloseAside(block);
}

int RecordEngine::WaitForCloses() {
  return impl_->WaitForCloses();
}

void RecordEngine::SetBulkLoadCacheKib(std::int64_t kib) {
  impl_->bulk_cache_kib = kib;
}

void RecordEngine::SetLoaded(bool loaded) {
  loaded_ = loaded;
}

int RecordEngine::Call(int operation, std::span<char> block, std::span<char> data,
                       std::uint16_t& data_length, std::string& key_buffer, int key_number) {
  if (!loaded_) return st::kNotLoaded;
  if (block.size() < kPositionBlockSize) return st::kPositionBlockTooShort;
  Impl& m = *impl_;
  switch (operation) {
    case op::kOpen:
      return m.Open(block, key_buffer, key_number);
    case op::kCreate:
      return m.Create(data, data_length, key_buffer);
    case op::kStop:
      m.CloseAll();
      loaded_ = false;
      return st::kSuccess;
    case op::kReset:
      m.CloseAll();
      return st::kSuccess;
    case op::kBeginTransaction:
    case op::kEndTransaction:
    case op::kAbortTransaction:
      return m.Transaction(operation);
    default:
      break;
  }
  OpenFile* f = m.Resolve(block);
  switch (operation) {
    case op::kClose:
      return f ? m.Close(block) : st::kFileNotOpen;
    case op::kGetEqual:
    case op::kGetNext:
    case op::kGetGreaterOrEqual:
    case op::kGetLast:
    case op::kGetPosition:
    case op::kGetDirect:
      return f ? m.Read(operation, *f, block, data, data_length, key_buffer, key_number)
               : st::kFileNotOpen;
    case op::kInsert:
    case op::kUpdate:
    case op::kDelete:
      return f ? m.Write(operation, *f, block, data, data_length, key_buffer, key_number)
               : st::kFileNotOpen;
    default:
      return st::kInvalidOperation;
  }
}

// One piece: the file is opened, checked to be ours and whole, and tuned in one sequence in
// which every failure must give back what the steps before it took.
int RecordEngine::Impl::Open(std::span<char> block, const std::string& key_buffer, int mode) {
  // The block's old file is given up for the new one; only the new open is answered.
  if (OpenFile* old = Resolve(block); old != nullptr) (void)CloseSlot(Get32(block, kSlotAt));
  const std::string name = PathOf(key_buffer);
  if (name.empty()) return st::kInvalidFileName;
  const std::string host = dos.HostPath(name);
  if (host.empty()) return st::kInvalidFileName;
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) {
    return errno == EACCES ? st::kAccessDenied : st::kFileNotFound;
  }
  if (!S_ISREG(info.st_mode)) return st::kNotADatabaseFile;
  if (::access(host.c_str(), R_OK) != 0) return st::kAccessDenied;

  auto f = std::make_unique<OpenFile>();
  const bool read_only = mode == open_mode::kReadOnly;
  sqlite3* raw = nullptr;
  const int flags =
      (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(host.c_str(), &raw, flags, nullptr);
  f->db.reset(raw);
  if (rc != SQLITE_OK) return StatusOf(rc);
  sqlite3_busy_timeout(raw, kBusyMillis);
  // A cache of this connection's own (nothing is written to the file by it) that holds the
  // whole file, taken only as pages are used: an import's inserts into the name indexes stay
  // in memory, and a chart reads each page from the disk once. Reads go through a memory map
  // of the file instead of a copy into the cache. Neither changes what a write makes durable.
  const std::int64_t cache_kib = std::max<std::int64_t>(kCacheKib, info.st_size / 1024 + 1024);
  (void)Exec(raw, ("PRAGMA cache_size = -" + std::to_string(cache_kib) +
                   "; PRAGMA mmap_size = " + std::to_string(kMapBytes))
                      .c_str());
  sqlite3_extended_result_codes(raw, 1);
  f->read_only = read_only || sqlite3_db_readonly(raw, "main") == 1;

  // Ours, whole, and with a specification: anything else is not a file of this engine.
  {
    sqlite::Statement s;
    int prc = sqlite::Prepare(raw,
                              "SELECT (SELECT application_id FROM pragma_application_id), "
                              "(SELECT page_count FROM pragma_page_count), "
                              "(SELECT page_size FROM pragma_page_size), "
                              "(SELECT spec FROM file_spec), "
                              "(SELECT user_version FROM pragma_user_version)",
                              s);
    if (prc != SQLITE_OK) {
      const int status = StatusOf(prc);
      return status == st::kIoError ? st::kNotADatabaseFile : status;
    }
    sqlite::StatementUse use(s.get());
    prc = sqlite3_step(s.get());
    if (prc != SQLITE_ROW) {
      const int status = StatusOf(prc);
      return status == st::kIoError ? st::kNotADatabaseFile : status;
    }
    if (sqlite3_column_int(s.get(), 0) != kApplicationId) return st::kNotADatabaseFile;
    // A bulk load that never finished left a file without all its indexes.
    if (sqlite3_column_int(s.get(), 4) == kLoadingVersion) return st::kNotADatabaseFile;
    const std::int64_t bytes = sqlite3_column_int64(s.get(), 1) * sqlite3_column_int64(s.get(), 2);
    if (bytes > static_cast<std::int64_t>(info.st_size)) return st::kNotADatabaseFile;
    const auto* spec = static_cast<const char*>(sqlite3_column_blob(s.get(), 3));
    const int spec_len = sqlite3_column_bytes(s.get(), 3);
    if (spec == nullptr || ParseFileSpec(std::string_view(spec, static_cast<std::size_t>(spec_len)),
                                         f->spec) != st::kSuccess) {
      return st::kNotADatabaseFile;
    }
  }
  if (mode == open_mode::kBulkLoad) {
    if (f->read_only) return st::kAccessDenied;
    const std::int64_t cache_kib = bulk_cache_kib > 0 ? bulk_cache_kib : BulkLoadCacheKib();
    if (const int status = BeginBulkLoad(*f, host, cache_kib); status != st::kSuccess)
      return status;
  }
  if (const int status = PrepareStatements(*f); status != st::kSuccess) return status;

  std::uint32_t slot = 0;
  while (slot < slots.size() && slots[slot].file) ++slot;
  if (slot == slots.size()) slots.emplace_back();
  slots[slot].file = std::move(f);
  std::memcpy(block.data(), kMagic, 4);
  Put32(block, kSlotAt, slot);
  Put32(block, kGenerationAt, slots[slot].generation);
  Put64(block, kPosAt, 0);
  Put32(block, kPathAt, 0xFFFFFFFFu);
  return st::kSuccess;
}

int RecordEngine::Impl::Create(std::span<const char> data, std::uint16_t data_length,
                               const std::string& key_buffer) {
  const std::string name = PathOf(key_buffer);
  if (name.empty()) return st::kInvalidFileName;
  const std::string host = dos.HostPath(name);
  if (host.empty()) return st::kInvalidFileName;
  struct stat info {};
  // A file that exists is never overwritten: its records must not be lost.
  if (::lstat(host.c_str(), &info) == 0) return st::kFileExists;
  const std::size_t len = std::min<std::size_t>(data_length, data.size());
  const std::string_view spec_bytes(data.data(), len);
  FileSpec spec;
  if (const int status = ParseFileSpec(spec_bytes, spec); status != st::kSuccess) return status;

  // Built under a temporary name beside the target and then linked into place, which fails
  // rather than replace a file that appeared meanwhile.
  const std::string temp =
      host + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++temp_counter);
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
    std::string sql =
        "PRAGMA page_size = 4096; PRAGMA journal_mode = DELETE; PRAGMA application_id = " +
        std::to_string(kApplicationId) +
        "; PRAGMA user_version = " + std::to_string(kFormatVersion) +
        "; BEGIN; CREATE TABLE file_spec(spec BLOB NOT NULL); "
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

int RecordEngine::Impl::Close(std::span<char> block) {
  const int status = CloseSlot(Get32(block, kSlotAt));
  std::memset(block.data(), ' ', kPositionBlockSize);
  return status;
}

int RecordEngine::Impl::Deliver(OpenFile& f, std::int64_t pos, const void* bytes, int size,
                                std::span<char> block, std::span<char> data,
                                std::uint16_t& data_length, std::string& key_buffer,
                                int key_number) {
  // The stored form padded back to the record length, written straight into the buffer.
  const std::string_view stored(bytes ? static_cast<const char*>(bytes) : "",
                                static_cast<std::size_t>(size));
  const std::size_t whole = std::max(stored.size(), f.spec.record_length);
  const std::size_t room = std::min<std::size_t>(data_length, data.size());
  const std::size_t n = std::min(room, whole);
  const std::size_t copied = std::min(n, stored.size());
  if (copied > 0) std::memcpy(data.data(), stored.data(), copied);
  if (n > copied) std::memset(data.data() + copied, ' ', n - copied);
  data_length = static_cast<std::uint16_t>(n);
  Put64(block, kPosAt, pos);
  Put32(block, kPathAt, static_cast<std::uint32_t>(key_number));
  if (Holding(f)) {
    if (bytes != f.last_stored.data()) f.last_stored.assign(stored);
    f.last_pos = pos;
  }
  // RecordKey reads blanks past the stored form, as the padded record holds.
  const std::string value = f.spec.RecordKey(static_cast<std::size_t>(key_number), stored);
  if (key_buffer.size() < value.size()) key_buffer.resize(value.size(), ' ');
  key_buffer.replace(0, value.size(), value);
  return n < whole ? st::kDataBufferTooShort : st::kSuccess;
}

int RecordEngine::Impl::Read(int operation, OpenFile& f, std::span<char> block,
                             std::span<char> data, std::uint16_t& data_length,
                             std::string& key_buffer, int key_number) {
  const auto key_count = static_cast<int>(f.spec.keys.size());
  const std::int64_t current = Get64(block, kPosAt);
  const auto path = static_cast<std::int32_t>(Get32(block, kPathAt));
  if (operation == op::kGetPosition) {
    if (current <= 0) return st::kInvalidPositioning;
    if (data_length < 4 || data.size() < 4) return st::kDataBufferTooShort;
    if (current > 0xFFFFFFFFll) return st::kInvalidRecordAddress;
    Put32(data, 0, static_cast<std::uint32_t>(current));
    data_length = 4;
    return st::kSuccess;
  }
  if (key_number < 0 || key_number >= key_count) return st::kInvalidKeyNumber;
  if (const int status = JoinReads(f); status != st::kSuccess) return status;
  const auto k = static_cast<std::size_t>(key_number);
  sqlite3_stmt* s = nullptr;
  std::string search;  // must outlive the step: bound without a copy
  int not_found = st::kEndOfFile;
  switch (operation) {
    case op::kGetEqual:
    case op::kGetGreaterOrEqual:
      if (key_buffer.size() < f.spec.keys[k].length) return st::kKeyBufferTooShort;
      search = f.spec.SearchKey(k, key_buffer);
      s = operation == op::kGetEqual ? f.keys[k].equal.get() : f.keys[k].greater_or_equal.get();
      sqlite3_bind_blob(s, 1, search.data(), static_cast<int>(search.size()), SQLITE_STATIC);
      if (operation == op::kGetEqual) not_found = st::kKeyNotFound;
      break;
    case op::kGetNext:
      if (current <= 0 || path < 0) return st::kInvalidPositioning;
      if (path != key_number) return st::kDifferentKeyNumber;
      if (Holding(f) && current == f.last_pos)
        return ReadOnward(f, k, current, block, data, data_length, key_buffer);
      s = f.keys[k].next.get();
      sqlite3_bind_int64(s, 1, current);
      break;
    case op::kGetLast:
      s = f.keys[k].last.get();
      break;
    case op::kGetDirect: {
      if (data_length < 4 || data.size() < 4) return st::kDataBufferTooShort;
      const std::int64_t pos = Get32(data, 0);
      if (Holding(f) && pos == f.last_pos) {
        return Deliver(f, pos, f.last_stored.data(), static_cast<int>(f.last_stored.size()), block,
                       data, data_length, key_buffer, key_number);
      }
      s = f.direct.get();
      sqlite::StatementUse use(s);
      sqlite3_bind_int64(s, 1, pos);
      const int rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) return st::kInvalidRecordAddress;
      if (rc != SQLITE_ROW) return StatusOf(rc);
      return Deliver(f, pos, sqlite3_column_blob(s, 0), sqlite3_column_bytes(s, 0), block, data,
                     data_length, key_buffer, key_number);
    }
    default:
      return st::kInvalidOperation;
  }
  sqlite::StatementUse use(s);
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return not_found;
  if (rc != SQLITE_ROW) return StatusOf(rc);
  return Deliver(f, sqlite3_column_int64(s, 0), sqlite3_column_blob(s, 1),
                 sqlite3_column_bytes(s, 1), block, data, data_length, key_buffer, key_number);
}

int RecordEngine::Impl::ReadOnward(OpenFile& f, std::size_t k, std::int64_t current,
                                   std::span<char> block, std::span<char> data,
                                   std::uint16_t& data_length, std::string& key_buffer) {
  OpenFile::Cursor& c = f.cursor;
  if (c.stmt == nullptr || c.key != k || c.pos != current) {
    StopCursor(f);
    // The current record's key from the record itself; a null key has no next.
    if (f.spec.IsNull(k, f.last_stored)) return st::kEndOfFile;
    c.from = f.spec.StoredKey(k, f.last_stored);
    c.stmt = f.keys[k].onward.get();
    c.key = k;
    sqlite3_bind_int64(c.stmt, 1, current);
    sqlite3_bind_blob(c.stmt, 2, c.from.data(), static_cast<int>(c.from.size()), SQLITE_STATIC);
  }
  const int rc = sqlite3_step(c.stmt);
  if (rc != SQLITE_ROW) {
    StopCursor(f);
    return rc == SQLITE_DONE ? st::kEndOfFile : StatusOf(rc);
  }
  const std::int64_t pos = sqlite3_column_int64(c.stmt, 0);
  const int status =
      Deliver(f, pos, sqlite3_column_blob(c.stmt, 1), sqlite3_column_bytes(c.stmt, 1), block, data,
              data_length, key_buffer, static_cast<int>(k));
  c.pos = pos;
  return status;
}

int RecordEngine::Impl::Write(int operation, OpenFile& f, std::span<char> block,
                              std::span<char> data, std::uint16_t& data_length,
                              std::string& key_buffer, int key_number) {
  if (f.read_only) return st::kAccessDenied;
  const std::int64_t current = Get64(block, kPosAt);
  const std::size_t key_count = f.spec.keys.size();
  if (operation == op::kDelete) {
    if (current <= 0) return st::kInvalidPositioning;
    if (const int status = JoinTransaction(f); status != st::kSuccess) return status;
    sqlite3_bind_int64(f.erase.get(), 1, current);
    const int status = StepOnce(f.erase.get());
    if (status == st::kSuccess) Put64(block, kPosAt, 0);
    return status;
  }
  const std::size_t len = std::min<std::size_t>(data_length, data.size());
  if (len < f.spec.record_length) return st::kDataBufferTooShort;
  const std::string_view record(data.data(), f.spec.VariableLength() ? len : f.spec.record_length);
  if (key_number < 0 || static_cast<std::size_t>(key_number) >= key_count) {
    return st::kInvalidKeyNumber;
  }
  if (operation == op::kUpdate) {
    if (current <= 0) return st::kInvalidPositioning;
    // A key that may not change keeps its value.
    sqlite3_stmt* d = f.direct.get();
    sqlite::StatementUse use(d);
    sqlite3_bind_int64(d, 1, current);
    const int rc = sqlite3_step(d);
    if (rc == SQLITE_DONE) return st::kInvalidPositioning;
    if (rc != SQLITE_ROW) return StatusOf(rc);
    std::string whole;
    const std::string_view old =
        WholeRecord(f.spec, sqlite3_column_blob(d, 0), sqlite3_column_bytes(d, 0), whole);
    for (std::size_t k = 0; k < key_count; ++k) {
      if (!f.spec.keys[k].modifiable && f.spec.RecordKey(k, old) != f.spec.RecordKey(k, record)) {
        return st::kModifiableKey;
      }
    }
  }
  if (const int status = JoinTransaction(f); status != st::kSuccess) return status;
  sqlite3_stmt* s = operation == op::kInsert ? f.insert.get() : f.update.get();
  sqlite::StatementUse use(s);
  const std::string_view stored = StoredForm(f.spec, record);
  sqlite3_bind_blob(s, 1, record.data(), static_cast<int>(stored.size()), SQLITE_STATIC);
  // Every key's stored form into one buffer of the file's, bound once it is whole.
  std::string& forms = f.key_forms;
  forms.clear();
  f.key_starts.assign(key_count, std::string::npos);  // npos: a null key, left out
  for (std::size_t k = 0; k < key_count; ++k) {
    if (f.spec.IsNull(k, record)) continue;
    f.key_starts[k] = forms.size();
    f.spec.AppendStoredKey(k, record, forms);
  }
  for (std::size_t k = 0; k < key_count; ++k) {
    const int index = static_cast<int>(k) + 2;
    if (f.key_starts[k] == std::string::npos) {
      sqlite3_bind_null(s, index);
    } else {
      sqlite3_bind_blob(s, index, forms.data() + f.key_starts[k],
                        static_cast<int>(f.spec.keys[k].length), SQLITE_STATIC);
    }
  }
  if (operation == op::kUpdate) sqlite3_bind_int64(s, static_cast<int>(key_count) + 2, current);
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) return StatusOf(rc);
  if (operation == op::kInsert) {
    Put64(block, kPosAt, sqlite3_last_insert_rowid(f.db.get()));
    Put32(block, kPathAt, static_cast<std::uint32_t>(key_number));
  }
  std::string& value = f.key_forms;
  value.clear();
  f.spec.AppendRecordKey(static_cast<std::size_t>(key_number), record, value);
  if (key_buffer.size() < value.size()) key_buffer.resize(value.size(), ' ');
  key_buffer.replace(0, value.size(), value);
  return st::kSuccess;
}

int RecordEngine::Impl::Transaction(int operation) {
  if (operation == op::kBeginTransaction) {
    if (in_transaction) return st::kTransactionActive;
    in_transaction = true;
    return st::kSuccess;
  }
  if (!in_transaction) return st::kNoTransaction;
  int result = st::kSuccess;
  for (Slot& s : slots) {
    if (!s.file || !s.file->in_transaction) continue;
    int status =
        StepOnce(operation == op::kEndTransaction ? s.file->commit.get() : s.file->rollback.get());
    if (status != st::kSuccess) {
      (void)StepOnce(s.file->rollback.get());  // a failed commit leaves nothing half done
      if (result == st::kSuccess) result = status;
    } else if (s.file->bulk) {
      StartWriteback(*s.file);
    }
    s.file->in_transaction = false;
  }
  in_transaction = false;
  return result;
}

}  // namespace zt::platform
