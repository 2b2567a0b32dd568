#include "platform/record_manager/bulk_load.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "platform/record_manager/status.h"

namespace zt::platform {

namespace st = record_status;

namespace {

constexpr std::int64_t kBulkCacheKib = 2 * 1024 * 1024;  // a bulk load's cache at most

constexpr std::int64_t kLeastSortRunKib = 1024;  // SQLite's own least run: 250 pages
constexpr std::int64_t kSortEntryBytes = 24;     // an index entry beside its key: position, headers

// The cache for a bulk load's index builds. SQLite sorts in runs as large as the cache, one
// run on each sorting thread at once: an index whose entries fit the cache is sorted there in
// one run, as before, while a larger one is sorted in runs that together stay within the
// cache, whose pages make room for them (the build reads the table through the map and the
// system's cache).
std::int64_t SortCacheKib(OpenFile& f, int threads) {
  if (f.deferred.empty()) return f.bulk_cache_kib;
  std::size_t widest = 0;
  for (const KeySpec& key : f.spec.keys)
    if (key.duplicates) widest = std::max(widest, key.length);
  std::int64_t rows = 0;
  sqlite::Statement s;
  if (sqlite::Prepare(f.db.get(), "SELECT max(pos) FROM records", s) == SQLITE_OK) {
    sqlite::StatementUse use(s.get());
    if (sqlite3_step(s.get()) == SQLITE_ROW) rows = sqlite3_column_int64(s.get(), 0);
  }
  const std::int64_t sort_kib = rows * (static_cast<std::int64_t>(widest) + kSortEntryBytes) / 1024;
  if (sort_kib <= f.bulk_cache_kib) return f.bulk_cache_kib;
  return std::min(f.bulk_cache_kib, std::max(kLeastSortRunKib, f.bulk_cache_kib / (threads + 1)));
}

}  // namespace

// A file being built is not yet as large as the cache it needs: a cache too small for it
// writes pages out and reads them back for every index, so it may grow to a quarter of the
// machine's memory (pages are taken only as the file grows).
std::int64_t BulkLoadCacheKib() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGE_SIZE);
  const std::int64_t memory_kib =
      pages > 0 && page > 0 ? static_cast<std::int64_t>(pages) * (page / 1024) : 0;
  return std::max(kLeastCacheKib, std::min(kBulkCacheKib, memory_kib / 4));
}

int BulkLoadSortThreads() {
  constexpr unsigned kMost = 8;  // SQLite's own cap on worker threads
  return static_cast<int>(std::min(kMost, std::max(1u, std::thread::hardware_concurrency()) - 1));
}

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
  std::string sql = "BEGIN IMMEDIATE; " + MarkUnfinished();
  for (std::size_t k = 0; empty && k < f.spec.keys.size(); ++k) {
    if (!f.spec.keys[k].duplicates) continue;
    const std::string name = "key" + std::to_string(k);
    sql += "DROP INDEX IF EXISTS " + name + ";";
    f.deferred.push_back("CREATE INDEX " + name + " ON records(" + KeyColumn(k) + ", pos);");
  }
  sql += "COMMIT;";
  if (const int status = ExecStatus(db, sql); status != st::kSuccess) {
    (void)ExecStatus(db, "ROLLBACK");  // the first failure is the answer; nothing was kept
    f.deferred.clear();
    return status;
  }
  f.bulk = true;
  f.bulk_cache_kib = cache_kib;
  return st::kSuccess;
}

void StartWriteback(const OpenFile& f) {
  if (f.writeback.valid()) (void)::sync_file_range(f.writeback.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

int FinishBulkLoad(OpenFile& f) {
  sqlite3* db = f.db.get();
  f.bulk = false;
  if (const int status = ExecStatus(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;");
      status != st::kSuccess) {
    return status;
  }
  // The sorts of the index builds on the machine's other cores; the indexes are the same.
  const int threads = BulkLoadSortThreads();
  std::string sql = "PRAGMA threads = " + std::to_string(threads) + ";";
  if (const std::int64_t kib = SortCacheKib(f, threads); kib != f.bulk_cache_kib)
    sql += "PRAGMA cache_size = -" + std::to_string(kib) + ";";
  sql += "BEGIN IMMEDIATE;";
  for (const std::string& create : f.deferred) sql += create;
  sql += MarkWhole() + "COMMIT;";
  f.deferred.clear();
  const int status = ExecStatus(db, sql);
  if (status != st::kSuccess) (void)ExecStatus(db, "ROLLBACK");  // as above: status tells
  return status;
}

int ClosesAside::Start(std::function<int()> close) {
  try {
    running_.push_back(std::async(std::launch::async, close));
  } catch (const std::system_error&) {
    return close();  // no thread to be had: closed here and now
  }
  return st::kSuccess;
}

int ClosesAside::Wait() {
  int result = st::kSuccess;
  for (std::future<int>& c : running_) {
    const int status = c.get();
    if (result == st::kSuccess) result = status;
  }
  running_.clear();
  return result;
}

}  // namespace zt::platform
