// A typed writer over the record manager and the record layouts: adds persons, marriages,
// locations, sources and mail records with their fields by name. Used by the import and by
// tests; the chart program itself never writes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "database/name_key.h"
#include "database/original_spelling.h"
#include "database/record_layouts.h"

namespace zt::platform {
class RecordEngine;
}

namespace zt::database {

struct PersonFields {
  std::int32_t code = 0;
  std::string nameKey{};  // empty: built from name with the writer's NameKeyRule
  std::string name{};     // given names first, at most 40 bytes kept
  std::string reference{};
  std::array<std::int32_t, 5> placeCodes{};
  std::string birthDate{};
  std::string secondDate{};
  std::string deathDate{};
  std::int32_t parentsMarriage = 0;
};

struct MarriageFields {
  std::int32_t code = 0;
  std::int32_t husbandCode = 0;
  std::int32_t wifeCode = 0;
  std::array<std::int32_t, 2> placeCodes{};
};

struct LocationFields {
  std::int32_t code = 0;
  std::string placeName{};  // unique among locations (case-blind)
};

struct SourceFields {
  std::int32_t code = 0;
  std::string sourceText{};
};

struct MailFields {
  std::int32_t code = 0;
  std::string mailKey{};
  std::array<std::string, 6> addressLines{};
};

// Every call returns the record manager's status (record_manager/status.h): 0 success,
// 5 a duplicate code (or place name), 3 not open, 46 a read-only file, ...
class RecordWriter {
 public:
  // data_path is the DOS path prefix of the folder ("" = current folder, "C:\DATA\" ...).
  RecordWriter(platform::RecordEngine& engine, std::string data_path, NameKeyRule rule = {});
  ~RecordWriter();  // commits what is pending and closes the files
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Opens the five files, creating those that are missing (an existing file is kept with its
  // records). Starts the first batch.
  [[nodiscard]] int Open();
  // Before Open: the files Open creates are loaded in the record manager's bulk-load mode (no
  // syncs, duplicate-key indexes built at Close). Only for files built aside and moved into
  // place when whole: a crash before Close leaves files the record manager refuses. Files
  // that already exist are opened as usual.
  void SetBulkLoad(bool bulk) { bulk_load_ = bulk; }
  // Before Open: the store of original spellings (kSpellingFileName) is made beside the five
  // files, loaded the same way, and filled by AddSpelling. Given an engine of its own (over
  // the same folder), the store is written on a thread of its own, beside the rest.
  void SetSpellings(bool keep, platform::RecordEngine* own_engine = nullptr) {
    spellings_ = keep;
    spelling_engine_ = own_engine;
  }
  [[nodiscard]] int AddPerson(const PersonFields& fields);
  [[nodiscard]] int AddMarriage(const MarriageFields& fields);
  [[nodiscard]] int AddLocation(const LocationFields& fields);
  [[nodiscard]] int AddSource(const SourceFields& fields);
  [[nodiscard]] int AddMail(const MailFields& fields);
  // The original of a name or place whose record holds `stored`; an original longer than
  // kLongestOriginal is not kept (0 all the same). Status 3 without SetSpellings. In a bulk
  // load, those added while the person file is open are held in memory and written by
  // WriteHeldSpellings (or Close), once the person file is closed aside: they then go in
  // beside its finishing instead of between the persons. With an engine of their own they are
  // held a few megabytes at a time and handed to the store's own thread (as by
  // WriteHeldSpellings), which writes them while the rest is written.
  [[nodiscard]] int AddSpelling(SpellingKind kind, std::int32_t code, std::string_view stored,
                                std::string_view original);
  // Makes everything added so far durable; the writer also does so every batch_size records.
  [[nodiscard]] int Commit();
  // Once the last person is added: closes the person file aside (with its part of the
  // batch committed, the rest left to its batch), so that its
  // finishing (for a bulk load, its index builds and sync) runs on a thread of its own while
  // the other files are written. A person added after it gets status 3; Close waits for it.
  [[nodiscard]] int ClosePersonsAside();
  // Writes the spellings held back (or hands them to the store's thread); the first failure
  // met so far, else 0.
  [[nodiscard]] int WriteHeldSpellings();
  // Commits and closes the five files and the store.
  [[nodiscard]] int Close();

  void SetBatchSize(int records) { batch_size_ = records > 0 ? records : 1; }

 private:
  struct Files;
  struct File;
  [[nodiscard]] int OpenFile(platform::RecordEngine& engine, File& f, const std::string& name,
                             const std::string& spec, std::size_t record_length);
  [[nodiscard]] int Insert(File& f, std::span<char> record);
  [[nodiscard]] int WaitForSpellings();
  platform::RecordEngine& SpellingEngine() {
    return spelling_engine_ ? *spelling_engine_ : engine_;
  }

  platform::RecordEngine& engine_;
  std::string data_path_;
  NameKeyRule rule_;
  std::unique_ptr<Files> files_;
  int batch_size_ = 500000;  // large batches: each commit rewrites the touched index pages
  int pending_ = 0;
  bool in_batch_ = false;
  bool bulk_load_ = false;
  bool spellings_ = false;
  platform::RecordEngine* spelling_engine_ = nullptr;
};

}  // namespace zt::database
