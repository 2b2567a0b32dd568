// The typed writer: fills a record buffer field by field and inserts it through the interface
// routine, a batch of records per transaction.
#include "database/record_writer.h"

#include <future>
#include <system_error>
#include <vector>

#include "database/record_call.h"
#include "platform/record_manager/engine.h"

namespace zt::database {

namespace op = platform::record_op;
namespace st = platform::record_status;

// What one file needs between calls: its position block and key go along with each insert, and
// open decides whether Insert, Open and Close touch it at all.
struct RecordWriter::File {
  std::string position = std::string(platform::kPositionBlockSize, ' ');
  std::string key;
  bool open = false;
};

// Buffers and open state shared by the Add methods. The array follows the order of kFileLayouts,
// so an index such as kPersonFile picks the same file in both.
struct RecordWriter::Files {
  std::array<File, 5> files;
  File spellings;
  std::string spelling;  // the record being written
  // Spellings held back: their records end to end.
  std::string held;
  // End offsets within held, cumulative: records of 30 and 50 bytes give 30 and 80, so the second
  // is bytes 30 to 79.
  std::vector<std::size_t> held_ends;
  // While this is valid the thread is using the position and key of spellings, so call
  // WaitForSpellings before touching that file.
  std::future<int> writing;  // held spellings going in on the store's own thread
  int spelling_status = 0;   // the first failure of the store's thread
  Person person;
  Marriage marriage;
  Location location;
  Source source;
  Mail mail;
};

RecordWriter::RecordWriter(platform::RecordEngine& engine, std::string data_path, NameKeyRule rule)
    : engine_(engine),
      data_path_(std::move(data_path)),
      rule_(std::move(rule)),
      files_(std::make_unique<Files>()) {}

RecordWriter::~RecordWriter() {
  (void)Close();  // a caller that needs the result calls Close() itself
}

int RecordWriter::OpenFile(platform::RecordEngine& engine, File& f, const std::string& name,
                           const std::string& spec_bytes, std::size_t record_length) {
  // Lets Open be called again after a failure: files that already opened are passed over.
  if (f.open) return st::kSuccess;
  std::int16_t stat = 0;
  std::string spec = spec_bytes;
  f.key = data_path_ + name + " ";
  auto length = static_cast<std::int16_t>(spec.size());
  RecordCall(engine, op::kCreate, stat, f.position, spec, length, f.key, 0);
  // An existing file is no failure here; it is opened with the records it has.
  if (stat != st::kSuccess && stat != st::kFileExists) return stat;
  // Bulk mode needs both the setting and a create that succeeded just now. With kFileExists the
  // file is opened in normal mode even during a bulk load.
  const int mode = bulk_load_ && stat == st::kSuccess ? platform::open_mode::kBulkLoad
                                                      : platform::open_mode::kNormal;
  f.key = data_path_ + name + " ";
  length = static_cast<std::int16_t>(record_length);
  std::string scratch(record_length, ' ');
  RecordCall(engine, op::kOpen, stat, f.position, scratch, length, f.key, mode);
  if (stat != st::kSuccess) return stat;
  f.open = true;
  return st::kSuccess;
}

int RecordWriter::Open() {
  for (std::size_t i = 0; i < kFileLayouts.size(); ++i) {
    const int stat = OpenFile(engine_, files_->files[i], std::string(kFileLayouts[i].file_name),
                              FileSpecification(i), kFileLayouts[i].record_length);
    if (stat != st::kSuccess) return stat;
  }
  if (spellings_) {
    // The position block belongs to the engine that opened it, so Close has to pick the store's
    // engine in the same way.
    const int stat = OpenFile(SpellingEngine(), files_->spellings, std::string(kSpellingFileName),
                              SpellingFileSpecification(), kSpellingFixedLength);
    if (stat != st::kSuccess) return stat;
  }
  return Commit();
}

// Begins a transaction when none is running, then inserts. One flag serves the five files, and the
// store when it shares their engine, so a batch may mix records of several files.
int RecordWriter::Insert(File& f, std::span<char> record) {
  if (!f.open) return st::kFileNotOpen;
  std::int16_t stat = 0;
  if (!in_batch_) {
    std::string none;
    std::int16_t length = 0;
    RecordCall(engine_, op::kBeginTransaction, stat, f.position, {}, length, none, 0);
    if (stat != st::kSuccess) return stat;
    in_batch_ = true;
  }
  auto length = static_cast<std::int16_t>(record.size());
  RecordCall(engine_, op::kInsert, stat, f.position, record, length, f.key, 0);
  // Only successful inserts count. With a batch size of 3, two inserts and a refused duplicate
  // leave the batch open, and the next success commits it.
  if (stat == st::kSuccess && ++pending_ >= batch_size_) return Commit();
  return stat;
}

int RecordWriter::Commit() {
  pending_ = 0;
  if (!in_batch_) return st::kSuccess;
  // Cleared before the call, so even if ending the transaction fails, the next Insert begins a new
  // one.
  in_batch_ = false;
  std::int16_t stat = 0;
  std::string none;
  std::int16_t length = 0;
  RecordCall(engine_, op::kEndTransaction, stat, files_->files[kPersonFile].position, {}, length,
             none, 0);
  return stat;
}

int RecordWriter::ClosePersonsAside() {
  File& f = files_->files[kPersonFile];
  if (!f.open) return st::kFileNotOpen;
  // From here AddPerson gets kFileNotOpen, Close skips this file in its loop, and a bulk load
  // without a separate spelling engine stops holding spellings back.
  f.open = false;
  return engine_.CloseAside(f.position);  // commits the file's part of the batch
}

int RecordWriter::Close() {
  if (!files_) return st::kSuccess;
  int result = WriteHeldSpellings();
  // The call sits in the initializer of the if, so it runs even after an earlier failure; only the
  // first failure is kept in result. The steps below work the same way.
  if (const int status = WaitForSpellings(); result == st::kSuccess) result = status;
  if (const int status = Commit(); result == st::kSuccess) result = status;
  // One pass more than there are layouts: the last index stands for the spelling store.
  for (std::size_t i = 0; i <= kFileLayouts.size(); ++i) {
    const bool store = i == kFileLayouts.size();
    File& f = store ? files_->spellings : files_->files[i];
    if (!f.open) continue;
    std::int16_t stat = 0;
    std::int16_t length = 0;
    RecordCall(store ? SpellingEngine() : engine_, op::kClose, stat, f.position, {}, length, f.key,
               0);
    // Cleared whatever the status, so a second Close, such as the destructor's, does not close the
    // file again.
    f.open = false;
    if (stat != st::kSuccess && result == st::kSuccess) result = stat;
  }
  if (const int status = engine_.WaitForCloses(); result == st::kSuccess) result = status;
  return result;
}

int RecordWriter::AddPerson(const PersonFields& v) {
  Person& r = files_->person;
  // The buffer is reused for each person, so blanking it keeps the previous one's fields from
  // showing through.
  r.Fill(' ');
  r.SetCode(Person::code, v.code);
  r.Set(Person::name, v.name);
  r.Set(Person::nameKey, v.nameKey.empty() ? BuildNameKey(v.name, rule_) : v.nameKey);
  r.Set(Person::reference, v.reference);
  for (std::size_t i = 0; i < v.placeCodes.size(); ++i)
    r.SetCode(Person::placeCodes, v.placeCodes[i], i);
  r.Set(Person::birthDate, v.birthDate);
  r.Set(Person::secondDate, v.secondDate);
  r.Set(Person::deathDate, v.deathDate);
  r.SetCode(Person::parentsMarriage, v.parentsMarriage);
  return Insert(files_->files[kPersonFile], r.Span());
}

int RecordWriter::AddMarriage(const MarriageFields& v) {
  Marriage& r = files_->marriage;
  r.Fill(' ');
  r.SetCode(Marriage::code, v.code);
  r.SetCode(Marriage::husbandCode, v.husbandCode);
  r.SetCode(Marriage::wifeCode, v.wifeCode);
  for (std::size_t i = 0; i < v.placeCodes.size(); ++i) {
    r.SetCode(Marriage::placeCodes, v.placeCodes[i], i);
  }
  return Insert(files_->files[kMarriageFile], r.Span());
}

int RecordWriter::AddLocation(const LocationFields& v) {
  Location& r = files_->location;
  r.Fill(' ');
  r.SetCode(Location::code, v.code);
  r.Set(Location::placeName, v.placeName);
  return Insert(files_->files[kLocationFile], r.Span());
}

int RecordWriter::AddSource(const SourceFields& v) {
  Source& r = files_->source;
  r.Fill(' ');
  r.SetCode(Source::code, v.code);
  r.Set(Source::sourceText, v.sourceText);
  return Insert(files_->files[kSourceFile], r.Span());
}

int RecordWriter::AddMail(const MailFields& v) {
  Mail& r = files_->mail;
  r.Fill(' ');
  r.SetCode(Mail::code, v.code);
  r.Set(Mail::mailKey, v.mailKey);
  for (std::size_t i = 0; i < v.addressLines.size(); ++i)
    r.Set(Mail::AddressLine(i), v.addressLines[i]);
  return Insert(files_->files[kMailFile], r.Span());
}

int RecordWriter::AddSpelling(SpellingKind kind, std::int32_t code, std::string_view stored,
                              std::string_view original) {
  if (!files_->spellings.open) return st::kFileNotOpen;
  // Tested after the open check, so without a store even an overlong original gets kFileNotOpen.
  if (original.size() > kLongestOriginal) return st::kSuccess;
  // Success from this branch may only mean held: a duplicate then shows up in a later call or in
  // Close.
  if (spelling_engine_ != nullptr || (bulk_load_ && files_->files[kPersonFile].open)) {
    files_->held += SpellingRecord(kind, code, stored, original);
    files_->held_ends.push_back(files_->held.size());
    // The store's own thread takes them a few megabytes at a time, so that few are held.
    constexpr std::size_t kHandedAtOnce = 4 << 20;
    if (spelling_engine_ != nullptr && files_->held.size() >= kHandedAtOnce)
      return WriteHeldSpellings();
    return st::kSuccess;
  }
  // Reached only without a separate engine, which is why Insert, bound to engine_, is right here.
  files_->spelling = SpellingRecord(kind, code, stored, original);
  return Insert(files_->spellings, files_->spelling);
}

namespace {

// Inserts records given end to end into the store, in one transaction of its engine.
int InsertAll(platform::RecordEngine& engine, std::string& position, std::string& key,
              const std::string& records, const std::vector<std::size_t>& ends) {
  std::int16_t stat = 0, length = 0;
  std::string none;
  RecordCall(engine, op::kBeginTransaction, stat, position, {}, length, none, 0);
  if (stat != st::kSuccess) return stat;
  std::string record;
  int result = st::kSuccess;
  std::size_t begin = 0;
  for (const std::size_t end : ends) {
    record.assign(records, begin, end - begin);
    begin = end;
    length = static_cast<std::int16_t>(record.size());
    RecordCall(engine, op::kInsert, stat, position, record, length, key, 0);
    if (stat != st::kSuccess) {
      result = stat;
      break;
    }
  }
  // One failed insert aborts the whole piece, and its status is returned rather than that of the
  // abort.
  RecordCall(engine, result == st::kSuccess ? op::kEndTransaction : op::kAbortTransaction, stat,
             position, {}, length, none, 0);
  return result == st::kSuccess ? stat : result;
}

}  // namespace

int RecordWriter::WaitForSpellings() {
  Files& f = *files_;
  if (f.writing.valid()) {
    // get() empties the future, so a later call skips this and returns the saved status. The first
    // failure stays for good.
    const int status = f.writing.get();
    if (f.spelling_status == st::kSuccess) f.spelling_status = status;
  }
  return f.spelling_status;
}

int RecordWriter::WriteHeldSpellings() {
  Files& f = *files_;
  if (spelling_engine_ != nullptr && f.spellings.open) {
    // What the store's thread wrote so far first: it owns the store's engine until it ends.
    if (const int status = WaitForSpellings(); status != st::kSuccess) return status;
    if (f.held_ends.empty()) return st::kSuccess;
    // Shared, so that copying the lambda into the thread does not copy megabytes, and the records
    // are still there for the direct call if no thread starts.
    auto records = std::make_shared<std::string>(std::move(f.held));
    auto ends = std::make_shared<std::vector<std::size_t>>(std::move(f.held_ends));
    // A moved-from string or vector has unspecified contents; clearing makes both empty for the
    // next spellings.
    f.held.clear();
    f.held_ends.clear();
    platform::RecordEngine& engine = *spelling_engine_;
    File& file = f.spellings;
    const auto write = [&engine, &file, records, ends] {
      return InsertAll(engine, file.position, file.key, *records, *ends);
    };
    try {
      f.writing = std::async(std::launch::async, write);
    } catch (const std::system_error&) {
      // Not returned here: the next WaitForSpellings reports it, as it would a failure on the
      // thread.
      f.spelling_status = write();  // no thread to be had: written here and now
    }
    return st::kSuccess;
  }
  // Without a separate engine the held records go through Insert and count towards the ordinary
  // batches. The first failure ends the loop, and the records after it are dropped too.
  int result = st::kSuccess;
  std::size_t begin = 0;
  for (const std::size_t end : f.held_ends) {
    f.spelling.assign(f.held, begin, end - begin);
    begin = end;
    if (const int status = Insert(f.spellings, f.spelling); status != st::kSuccess) {
      result = status;
      break;
    }
  }
  f.held.clear();
  // A bulk load may have held all its spellings until now, and clear() alone would keep that
  // capacity.
  f.held.shrink_to_fit();
  f.held_ends.clear();
  f.held_ends.shrink_to_fit();
  return result;
}

}  // namespace zt::database
