// A file of the engine as SQLite stores it: the schema (the layout given at its Create and one
// table of records, each key a column already mapped through its collating sequence, NULL for
// a null-value key, with an index on (key, pos) so that duplicates keep their insertion order),
// the check that a file is ours and whole, the stored form of a record, and the statements an
// open file prepares once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"
#include "platform/record_manager/file_spec.h"
#include "platform/record_manager/sqlite_handle.h"

namespace zt::platform {

// An open file's page cache at least, in KiB.
inline constexpr std::int64_t kLeastCacheKib = 131072;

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
  std::int64_t bulk_cache_kib = 0;      // the cache a bulk load may grow to
  std::vector<std::string> deferred;    // CREATE INDEX statements run when the load finishes
  std::vector<KeyStatements> keys;
  sqlite::Statement direct, insert, update, erase, begin, commit, rollback, begin_read;
};

// The status of a failed SQLite call.
int StatusOf(int rc);
// Runs SQL whose failure is a status.
int ExecStatus(sqlite3* db, const std::string& sql);
// Runs a one-shot statement that returns nothing.
int StepOnce(sqlite3_stmt* s);

// The column of key k.
std::string KeyColumn(std::size_t k);
// The statement that marks the file whole, or a bulk load not yet finished (not a whole file).
std::string MarkWhole();
std::string MarkUnfinished();

// A record of the file's own length is stored without its trailing blanks (most of a person
// record is blank) and read back padded: a stored record shorter than the record length was
// cut there, a longer one (the variable part of a variable-length record) is kept whole.
std::string_view StoredForm(const FileSpec& spec, std::string_view record);
// The record as it was given, from its stored form; whole holds it when it must be padded.
std::string_view WholeRecord(const FileSpec& spec, const void* bytes, int size, std::string& whole);

// Opens the file at host, checked to be ours, whole and with its layout, tuned for its
// size, into f (a status; on failure f holds nothing worth keeping).
int OpenStoredFile(const std::string& host, bool read_only, OpenFile& f);
// Prepares every statement of an open file once.
int PrepareStatements(OpenFile& f);
// Creates the file at host from the layout given (spec_bytes: record length, keys, collating
// sequence); never replaces one that exists.
// unique tells one temporary name from another within the process. synced: the new file is on
// the disk before the answer; else it waits for the caller's own sync of the file.
int CreateStoredFile(const std::string& host, std::string_view spec_bytes, std::uint64_t unique,
                     bool synced = true);

}  // namespace zt::platform
