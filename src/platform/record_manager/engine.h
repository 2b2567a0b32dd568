// The record manager engine: files of fixed-layout records with keys, each file one SQLite
// database at the file's own path. It knows nothing of the records beyond what Create's file
// specification tells it. Reached only through the database module's interface routine.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/record_manager/status.h"

namespace zt::platform {

class Dos;

// How a bulk load uses the machine: the page cache its file may grow to, in KiB, and the
// helper threads SQLite may use for one sort of its index builds. (The import benchmark's
// bare insert loads the same way.)
std::int64_t BulkLoadCacheKib();
int BulkLoadSortThreads();

class RecordEngine {
 public:
  explicit RecordEngine(Dos& dos);
  ~RecordEngine();
  RecordEngine(const RecordEngine&) = delete;
  RecordEngine& operator=(const RecordEngine&) = delete;

  // One operation (record_op). position_block is the caller's 128-byte block, the engine's
  // own between calls; data is the record buffer and data_length its length in, the length
  // returned out; key_buffer is the key (path for Open and Create) and receives the key of
  // the record read; key_number is the key (or the open mode of Open). Returns a status.
  [[nodiscard]] int Call(int operation, std::span<char> position_block, std::span<char> data,
                         std::uint16_t& data_length, std::string& key_buffer, int key_number);

  // The reads between BeginReads and its EndReads see each file as it stood at the first of
  // them: one read transaction a file, taken at its first read, so the file is locked and its
  // journal looked for once instead of at every read. Nests; a write ends the file's read
  // transaction first. Once ended, the next read sees whatever another process committed.
  void BeginReads();
  void EndReads();

  // Closes the file of position_block as Close does, but its commit and the finishing of a
  // bulk load (index builds and the sync of the whole file, seconds for a large one) run on a
  // thread of their own while the caller goes on with the other files. The block is free at
  // once. The status comes from WaitForCloses, which a Stop or a Reset, and the engine's end,
  // wait for too.
  [[nodiscard]] int CloseAside(std::span<char> position_block);
  // Waits for every file closed aside; the first failure among them, else 0.
  [[nodiscard]] int WaitForCloses();

  // The page cache each file this engine opens for a bulk load from now on may grow to, in
  // KiB, when the caller shares one memory budget among several; 0: BulkLoadCacheKib(). Such a
  // file is mapped up to half as much again.
  void SetBulkLoadCacheKib(std::int64_t kib);
  // Files this engine creates from now on are made without waiting for the disk, a dozen
  // syncs each: for a caller that fills them by bulk load, whose finish syncs each whole file,
  // and moves them into place with a sync of the folder.
  void SetCreatesUnsynced(bool unsynced);

  // A stopped engine answers every call with status 20 until it is loaded again.
  bool Loaded() const { return loaded_; }
  void SetLoaded(bool loaded);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool loaded_ = true;
};

}  // namespace zt::platform
