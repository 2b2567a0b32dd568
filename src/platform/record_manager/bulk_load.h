// A bulk load, as an import fills a new file: the page cache it may grow to, the file marked
// unfinished until its deferred indexes are built, the disk set writing early, and the files
// whose finishing runs on threads of their own while the caller goes on ("closed aside").
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/record_manager/engine.h"  // BulkLoadCacheKib, BulkLoadSortThreads
#include "platform/record_manager/stored_file.h"

namespace zt::platform {

// Starts a bulk load: the file is marked unfinished, the journal kept in memory and nothing
// synced. The file is mapped up to half its cache's size (cache_kib): the map spares the index
// builds a copy of each page they read into the cache, but every page mapped stays resident
// beside the cache, so the two together stay within one and a half times the cache the caller
// bounds. On a file without records the indexes of duplicate keys are dropped, to be built in
// one pass at the end; unique indexes stay, so a duplicate is refused as it is inserted.
int BeginBulkLoad(OpenFile& f, const std::string& host, std::int64_t cache_kib);
// A bulk load commits without syncing; the system is asked to start writing what was
// committed, so that the sync at its end finds most of the file on the disk already.
void StartWriteback(const OpenFile& f);
// Ends a bulk load: back to the rollback journal and full syncs, then the deferred indexes
// are built and the file marked whole in one transaction, whose commit also syncs every page
// the load wrote. On failure the file stays marked unfinished.
int FinishBulkLoad(OpenFile& f);

// The closes running aside. Its owner waits for them (Wait) before anything they use goes.
class ClosesAside {
 public:
  ClosesAside() = default;
  ClosesAside(const ClosesAside&) = delete;
  ClosesAside& operator=(const ClosesAside&) = delete;
  ~ClosesAside() { (void)Wait(); }

  // Runs close on a thread of its own, or here and now when no thread is to be had (its
  // status then comes back at once; otherwise 0, and the status from Wait).
  int Start(std::function<int()> close);
  // Waits for every close started; the first failure among them, else 0.
  int Wait();

 private:
  std::vector<std::future<int>> running_;
};

}  // namespace zt::platform
