// The record manager's behaviour as the program meets it: through the interface routine, on
// files created with the person and location specifications.
#include "database/record_call.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "database/record_layouts.h"
#include "platform/record_manager/engine.h"
#include "platform/testing/faulty_dos.h"
#include "platform/testing/temp_folder_dos.h"
#include "platform/text.h"

namespace zt::database {
namespace {

namespace op = platform::record_op;
namespace st = platform::record_status;

// One open file as the program holds it.
struct Handle {
  std::string position = std::string(128, ' ');
  std::string key;
  std::int16_t length = 0;
};

class RecordCallTest : public ::testing::Test {
 protected:
  int Call(int operation, Handle& h, std::span<char> record, int key_number) {
    std::int16_t stat = -1;
    RecordCall(engine_, operation, stat, h.position, record, h.length, h.key, key_number);
    return stat;
  }
  int Create(std::size_t file_index, const std::string& name) {
    Handle h;
    std::string spec = FileSpecification(file_index);
    h.length = static_cast<std::int16_t>(spec.size());
    h.key = name + " ";
    return Call(op::kCreate, h, spec, 0);
  }
  int Open(Handle& h, const std::string& name, int mode = 0) {
    h.key = name + " ";
    std::string scratch(992, ' ');
    h.length = 992;
    return Call(op::kOpen, h, scratch, mode);
  }
  // A person file with the persons given, opened in person_.
  void PersonFile(const std::vector<std::pair<std::int32_t, std::string>>& persons,
                  std::string_view reference_of_odd = "REF") {
    ASSERT_EQ(Create(0, "ZTPERSON.DT5"), 0);
    ASSERT_EQ(Open(person_, "ZTPERSON.DT5"), 0);
    for (const auto& [code, name] : persons) {
      ASSERT_EQ(InsertPerson(code, name, code % 2 ? reference_of_odd : ""), 0) << code;
    }
  }
  int InsertPerson(std::int32_t code, std::string_view name, std::string_view reference) {
    Person r;
    r.SetCode(Person::code, code);
    r.Set(Person::nameKey, name.substr(0, std::min<std::size_t>(name.size(), 10)));
    r.Set(Person::name, name);
    r.Set(Person::reference, reference);
    person_.length = Person::kLength;
    return Call(op::kInsert, person_, r.Span(), 0);
  }
  // Every code along a key, from Get Greater or Equal on the lowest key through Get Next.
  std::vector<std::int32_t> Walk(int key_number, std::size_t key_length) {
    std::vector<std::int32_t> codes;
    Person r;
    person_.key = std::string(key_length, '\0');
    person_.length = Person::kLength;
    int stat = Call(op::kGetGreaterOrEqual, person_, r.Span(), key_number);
    while (stat == 0) {
      codes.push_back(r.Code(Person::code));
      person_.length = Person::kLength;
      stat = Call(op::kGetNext, person_, r.Span(), key_number);
    }
    EXPECT_EQ(stat, st::kEndOfFile);
    return codes;
  }

  platform::testing::TempFolderDos dos_;
  platform::RecordEngine engine_{dos_};
  Handle person_;
};

TEST_F(RecordCallTest, EveryKeyOrdersItsRecordsAndDuplicatesKeepInsertionOrder) {
  PersonFile({{30, "brown anna"},
              {10, "Smith John"},
              {20, "BROWN ANNA"},
              {5, "adams zoe"},
              {40, "Brown Anna"},
              {7, "Smith Adam"}});
  // The same each read by itself and all in one read transaction (where Get Next goes on
  // from the record it delivered last).
  for (const bool one_read : {false, true}) {
    std::optional<ReadTransaction<platform::RecordEngine>> reads;
    if (one_read) reads.emplace(engine_);
    EXPECT_EQ(Walk(0, 4), (std::vector<std::int32_t>{5, 7, 10, 20, 30, 40}));
    // Case-blind: the three spellings of Brown Anna are one key, in the order they came.
    EXPECT_EQ(Walk(1, 10), (std::vector<std::int32_t>{5, 30, 20, 40, 7, 10}));
    EXPECT_EQ(Walk(2, 40), (std::vector<std::int32_t>{5, 30, 20, 40, 7, 10}));
    // Key 3 holds only the odd codes: an all-blank reference has no entry.
    EXPECT_EQ(Walk(3, 15), (std::vector<std::int32_t>{5, 7}));
  }
}

TEST_F(RecordCallTest, CaseBlindKeysMatchAnySpellingAndKey3LeavesBlanksOut) {
  PersonFile({{1, "de Vries Jan"}, {2, "DE VRIES JAN"}, {4, "Other"}});
  Person r;
  person_.key = FitWidth("De vries jan", 40);
  person_.length = Person::kLength;
  ASSERT_EQ(Call(op::kGetEqual, person_, r.Span(), 2), 0);
  EXPECT_EQ(r.Code(Person::code), 1);
  EXPECT_EQ(person_.key.substr(0, 40), FitWidth("de Vries Jan", 40));  // the record's own key
  ASSERT_EQ(Call(op::kGetNext, person_, r.Span(), 2), 0);
  EXPECT_EQ(r.Code(Person::code), 2);
  ASSERT_EQ(Call(op::kGetNext, person_, r.Span(), 2), 0);
  EXPECT_EQ(r.Code(Person::code), 4);
  EXPECT_EQ(Call(op::kGetNext, person_, r.Span(), 2), st::kEndOfFile);

  // Person 4 (blank reference) is found by keys 0 to 2, never by key 3.
  person_.key = EncodeCode(4);
  ASSERT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), 0);
  person_.key = std::string(15, ' ');
  EXPECT_EQ(Call(op::kGetEqual, person_, r.Span(), 3), st::kKeyNotFound);
  person_.key = "ref" + std::string(12, ' ');
  ASSERT_EQ(Call(op::kGetEqual, person_, r.Span(), 3), 0);
  EXPECT_EQ(r.Code(Person::code), 1);
  EXPECT_EQ(Call(op::kGetNext, person_, r.Span(), 3), st::kEndOfFile);
}

TEST_F(RecordCallTest, GetDirectRestoresRecordAndKeyPath) {
  PersonFile({{1, "Cc"}, {2, "Aa"}, {3, "Dd"}, {4, "Bb"}});
  // Each read by itself, then all in one read transaction: there Get Direct of the record
  // delivered last, and Get Next from it, come from the engine's copy of it.
  for (const bool one_read : {false, true}) {
    std::optional<ReadTransaction<platform::RecordEngine>> reads;
    if (one_read) reads.emplace(engine_);
    Person r;
    person_.key = FitWidth("Bb", 40);
    ASSERT_EQ(Call(op::kGetEqual, person_, r.Span(), 2), 0);
    std::int16_t length = Person::kLength;
    std::int16_t stat = -1;
    RecordCall(engine_, op::kGetPosition, stat, person_.position, r.Span(), length, person_.key, 2);
    ASSERT_EQ(stat, 0);
    EXPECT_EQ(length, 4);
    const std::string saved(r.bytes.data(), 4);

    // Another read along key 0 moves the current record away.
    person_.key = EncodeCode(3);
    ASSERT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), 0);
    // Get Direct along key 1 (the name key) brings back person 4 and continues along key 1.
    std::copy(saved.begin(), saved.end(), r.bytes.begin());
    ASSERT_EQ(Call(op::kGetDirect, person_, r.Span(), 1), 0);
    EXPECT_EQ(r.Code(Person::code), 4);
    ASSERT_EQ(Call(op::kGetNext, person_, r.Span(), 1), 0);
    EXPECT_EQ(r.Code(Person::code), 1);  // Cc follows Bb
    EXPECT_EQ(Call(op::kGetNext, person_, r.Span(), 2), st::kDifferentKeyNumber);
    ASSERT_EQ(Call(op::kGetNext, person_, r.Span(), 1), 0);
    EXPECT_EQ(r.Code(Person::code), 3);
    EXPECT_EQ(Call(op::kGetNext, person_, r.Span(), 1), st::kEndOfFile);
    // Get Direct of the record just delivered, and on from it along another key.
    for (int again = 0; again < 2; ++again) {
      std::copy(saved.begin(), saved.end(), r.bytes.begin());
      ASSERT_EQ(Call(op::kGetDirect, person_, r.Span(), 2), 0);
      EXPECT_EQ(r.Code(Person::code), 4);
      EXPECT_EQ(person_.key.substr(0, 3), "Bb ");
    }
    ASSERT_EQ(Call(op::kGetNext, person_, r.Span(), 2), 0);
    EXPECT_EQ(r.Code(Person::code), 1);

    r.SetCode(Person::code, 0x7FFFFFFF);  // a position that holds no record
    EXPECT_EQ(Call(op::kGetDirect, person_, r.Span(), 1), st::kInvalidRecordAddress);
  }
}

TEST_F(RecordCallTest, StatusesOfOrdinaryMistakes) {
  PersonFile({{1, "One"}, {2, "Two"}});
  Person r;
  Handle closed;
  closed.key = EncodeCode(1);
  closed.length = Person::kLength;
  EXPECT_EQ(Call(op::kGetEqual, closed, r.Span(), 0), st::kFileNotOpen);

  person_.key = EncodeCode(9);
  EXPECT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), st::kKeyNotFound);
  EXPECT_EQ(Call(op::kGetEqual, person_, r.Span(), 7), st::kInvalidKeyNumber);
  person_.key = "ab";
  EXPECT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), st::kKeyBufferTooShort);
  EXPECT_EQ(InsertPerson(2, "Again", ""), st::kDuplicateKey);

  Handle fresh;
  ASSERT_EQ(Open(fresh, "ZTPERSON.DT5"), 0);
  fresh.length = Person::kLength;
  EXPECT_EQ(Call(op::kGetNext, fresh, r.Span(), 0), st::kInvalidPositioning);

  // A buffer shorter than the record gets the part that fits.
  Person before;
  person_.key = EncodeCode(1);
  person_.length = 10;
  EXPECT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), st::kDataBufferTooShort);
  EXPECT_EQ(person_.length, 10);
  EXPECT_EQ(r.Code(Person::code), 1);
  EXPECT_EQ(r.Get(Person::name), before.Get(Person::name));  // beyond byte 10: untouched

  person_.length = Person::kLength;
  EXPECT_EQ(Call(op::kGetLast, person_, r.Span(), 0), 0);
  EXPECT_EQ(r.Code(Person::code), 2);
  EXPECT_EQ(Call(op::kGetNext, person_, r.Span(), 0), st::kEndOfFile);

  std::string short_block(127, ' ');
  std::int16_t stat = -1, length = Person::kLength;
  RecordCall(engine_, op::kGetLast, stat, short_block, r.Span(), length, person_.key, 0);
  EXPECT_EQ(stat, st::kPositionBlockTooShort);

  Handle missing;
  EXPECT_EQ(Open(missing, "ZTMISSING.DT5"), st::kFileNotFound);
  EXPECT_EQ(Call(op::kOpen + 99, person_, r.Span(), 0), st::kInvalidOperation);
}

TEST_F(RecordCallTest, UpdateAndDeleteKeepTheKeysRight) {
  PersonFile({{1, "Aa"}, {2, "Bb"}});
  Person r;
  person_.key = EncodeCode(1);
  ASSERT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), 0);
  r.Set(Person::name, "Zz");
  EXPECT_EQ(Call(op::kUpdate, person_, r.Span(), 0), 0);
  EXPECT_EQ(Walk(2, 40), (std::vector<std::int32_t>{2, 1}));
  person_.key = EncodeCode(1);
  ASSERT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), 0);
  r.SetCode(Person::code, 5);  // key 0 may not change
  EXPECT_EQ(Call(op::kUpdate, person_, r.Span(), 0), st::kModifiableKey);
  EXPECT_EQ(Call(op::kDelete, person_, r.Span(), 0), 0);
  EXPECT_EQ(Walk(0, 4), (std::vector<std::int32_t>{2}));
}

TEST_F(RecordCallTest, NotLoadedAndStopped) {
  PersonFile({{1, "One"}});
  Person r;
  engine_.SetLoaded(false);
  person_.key = EncodeCode(1);
  EXPECT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), st::kNotLoaded);
  engine_.SetLoaded(true);
  EXPECT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), 0);
  EXPECT_EQ(Call(op::kStop, person_, r.Span(), 0), 0);
  EXPECT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), st::kNotLoaded);
  EXPECT_EQ(Call(op::kReset, person_, r.Span(), 0), st::kNotLoaded);
  engine_.SetLoaded(true);  // loaded again, the files closed by the stop stay closed
  EXPECT_EQ(Call(op::kGetEqual, person_, r.Span(), 0), st::kFileNotOpen);
}

TEST_F(RecordCallTest, CreateNeverOverwrites) {
  ASSERT_EQ(Create(2, "ZTLOCATE.DT5"), 0);
  Handle loc;
  ASSERT_EQ(Open(loc, "ZTLOCATE.DT5"), 0);
  Location r;
  r.SetCode(Location::code, 1);
  r.Set(Location::placeName, "Bergen");
  loc.length = Location::kLength;
  ASSERT_EQ(Call(op::kInsert, loc, r.Span(), 0), 0);
  r.SetCode(Location::code, 2);
  r.Set(Location::placeName, "BERGEN");  // the place-name key is unique and case-blind
  EXPECT_EQ(Call(op::kInsert, loc, r.Span(), 0), st::kDuplicateKey);
  ASSERT_EQ(Call(op::kClose, loc, r.Span(), 0), 0);
  EXPECT_EQ(Call(op::kClose, loc, r.Span(), 0), st::kFileNotOpen);

  const std::string bytes = dos_.ReadFile("ZTLOCATE.DT5");
  EXPECT_EQ(Create(2, "ZTLOCATE.DT5"), st::kFileExists);
  EXPECT_EQ(Create(0, "ZTLOCATE.DT5"), st::kFileExists);
  EXPECT_EQ(dos_.ReadFile("ZTLOCATE.DT5"), bytes);
  dos_.WriteFile("ZTSOURCE.DT5", "");
  EXPECT_EQ(Create(3, "ZTSOURCE.DT5"), st::kFileExists);
  EXPECT_EQ(dos_.ReadFile("ZTSOURCE.DT5"), "");
  EXPECT_EQ(Create(3, "NO/SUCH/DIR/ZTSOURCE.DT5"), st::kCreateIoError);
  // Nothing but the files asked for is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dos_.dir())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST_F(RecordCallTest, AFileNameEndsAtItsTrailingBlanksOnly) {
  // A data folder whose name holds a blank: the name runs to its last non-blank character.
  std::filesystem::create_directories(dos_.dir() / "My Family Data");
  ASSERT_EQ(Create(0, "My Family Data\\ZTPERSON.DT5     "), 0);
  EXPECT_TRUE(std::filesystem::exists(dos_.dir() / "My Family Data" / "ZTPERSON.DT5"));
  EXPECT_FALSE(std::filesystem::exists(dos_.dir() / "My"));
  EXPECT_EQ(Open(person_, std::string("My Family Data\\ZTPERSON.DT5\0junk", 32)), 0);
  Handle blank;
  EXPECT_EQ(Open(blank, "    "), st::kInvalidFileName);
}

TEST(StatusWords, EveryStatusAPersonCanMeetIsToldInWords) {
  const std::string fallback(platform::record_status::Meaning(-1));
  for (int status :
       {st::kIoError, st::kFileNotOpen, st::kKeyNotFound, st::kDuplicateKey, st::kEndOfFile,
        st::kInvalidFileName, st::kFileNotFound, st::kDiskFull, st::kNotLoaded, st::kCreateIoError,
        st::kNotADatabaseFile, st::kInvalidRecordAddress, st::kAccessDenied, st::kFileExists,
        st::kFileLocked}) {
    EXPECT_NE(std::string(platform::record_status::Meaning(status)), fallback) << status;
  }
  EXPECT_EQ(StatusWords(st::kDiskFull), " 18 (the disk is full) ");
  EXPECT_EQ(StatusWords(77), " 77 (" + fallback + ") ");  // never a bare number
}

TEST_F(RecordCallTest, BadFilesGiveAStatus) {
  std::string random(5000, '\0');
  std::uint32_t x = 12345;
  for (char& c : random) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  struct Case {
    std::string what;
    std::string bytes;
  };
  ASSERT_EQ(Create(0, "GOOD.DT5"), 0);
  ASSERT_EQ(Open(person_, "GOOD.DT5"), 0);
  ASSERT_EQ(Call(op::kBeginTransaction, person_, {}, 0), 0);
  for (int i = 1; i <= 400; ++i) ASSERT_EQ(InsertPerson(i, "Name " + std::to_string(i), ""), 0);
  ASSERT_EQ(Call(op::kEndTransaction, person_, {}, 0), 0);
  ASSERT_EQ(Call(op::kClose, person_, {}, 0), 0);
  const std::string good = dos_.ReadFile("GOOD.DT5");
  const std::vector<Case> cases = {
      {"random bytes", random},
      {"empty", ""},
      {"a truncated file", good.substr(0, good.size() / 2)},
      {"only the header", good.substr(0, 100)},
      {"some text", "SQLite format 3"},
  };
  for (const Case& c : cases) {
    dos_.WriteFile("ZTPERSON.DT5", c.bytes);
    Handle h;
    const int stat = Open(h, "ZTPERSON.DT5");
    EXPECT_EQ(stat, st::kNotADatabaseFile) << c.what;
  }
  std::filesystem::create_directory(dos_.Path("ADIR.DT5"));
  Handle h;
  EXPECT_EQ(Open(h, "ADIR.DT5"), st::kNotADatabaseFile);
}

TEST_F(RecordCallTest, ReadOnlyFileReadsButRefusesWrites) {
  PersonFile({{1, "One"}});
  ASSERT_EQ(Call(op::kClose, person_, {}, 0), 0);
  ASSERT_EQ(Open(person_, "ZTPERSON.DT5", platform::open_mode::kReadOnly), 0);
  EXPECT_EQ(InsertPerson(2, "Two", ""), st::kAccessDenied);
  ASSERT_EQ(Call(op::kClose, person_, {}, 0), 0);
  namespace fs = std::filesystem;
  // Read-only for everyone, in a folder anyone may enter: root ignores the permission, so the
  // reads and the refused write run as an unprivileged user where the program runs as root.
  fs::permissions(dos_.Path("ZTPERSON.DT5"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dos_.dir(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  int failures = platform::testing::RunUnprivileged([&] {
    int bad = 0;
    if (Open(person_, "ZTPERSON.DT5") != 0) return 100;
    Person r;
    person_.key = EncodeCode(1);
    person_.length = Person::kLength;
    if (Call(op::kGetEqual, person_, r.Span(), 0) != 0) ++bad;
    if (r.Get(Person::name).substr(0, 3) != "One") ++bad;
    if (InsertPerson(2, "Two", "") != st::kAccessDenied) ++bad;
    return bad;
  });
  EXPECT_EQ(failures, 0);
}

TEST_F(RecordCallTest, FileLockedByAnotherProcess) {
  PersonFile({{1, "One"}});
  ASSERT_EQ(Call(op::kClose, person_, {}, 0), 0);
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const std::string path = dos_.Path("ZTPERSON.DT5").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The lock a writer holds while it commits: the pending byte and the whole shared range.
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000;
    lock.l_len = 512;
    const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  Handle h;
  EXPECT_EQ(Open(h, "ZTPERSON.DT5"), st::kFileLocked);
  (void)!::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  EXPECT_EQ(Open(h, "ZTPERSON.DT5"), 0);
}

TEST_F(RecordCallTest, ReadTransactionHoldsTheFileStillAndTheNextSeesChanges) {
  PersonFile({{1, "One"}});
  // A second engine with the file open stands for another process.
  platform::RecordEngine other(dos_);
  Handle h;
  h.key = "ZTPERSON.DT5 ";
  h.length = Person::kLength;
  std::int16_t stat = -1;
  Person scratch;
  RecordCall(other, op::kOpen, stat, h.position, scratch.Span(), h.length, h.key, 0);
  ASSERT_EQ(stat, 0);
  auto insert_other = [&](std::int32_t code, std::string_view name) {
    Person r;
    r.SetCode(Person::code, code);
    r.Set(Person::name, name);
    h.length = Person::kLength;
    RecordCall(other, op::kInsert, stat, h.position, r.Span(), h.length, h.key, 0);
    return static_cast<int>(stat);
  };
  auto read = [&](std::int32_t code, std::string* name = nullptr) {
    Person r;
    person_.key = EncodeCode(code);
    person_.length = Person::kLength;
    const int status = Call(op::kGetEqual, person_, r.Span(), 0);
    if (name != nullptr) *name = TrimRight(r.Get(Person::name));
    return status;
  };
  {
    const ReadTransaction reads(engine_);
    EXPECT_EQ(read(1), 0);
    // The read holds the file: the other's commit waits, gives up, and nothing changes.
    EXPECT_EQ(insert_other(2, "Two"), st::kFileLocked);
    EXPECT_EQ(read(2), st::kKeyNotFound);
    // The engine's own write ends its read first.
    EXPECT_EQ(InsertPerson(3, "Three", ""), 0);
    EXPECT_EQ(read(3), 0);
  }
  EXPECT_EQ(insert_other(2, "Two"), 0);
  {
    const ReadTransaction reads(engine_);
    std::string name;
    EXPECT_EQ(read(2, &name), 0);
    EXPECT_EQ(name, "Two");
  }
  // Outside a read transaction every read sees the latest commit.
  EXPECT_EQ(insert_other(4, "Four"), 0);
  EXPECT_EQ(read(4), 0);
}

}  // namespace
}  // namespace zt::database
