// The typed writer's bulk load: files built that way read exactly as files built record by
// record, refuse duplicates as they come, and are refused while unfinished. Also the record
// manager's stored form of a record, which must give every record back byte for byte.
#include "database/record_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/record_call.h"
#include "platform/record_manager/engine.h"
#include "platform/testing/temp_folder_dos.h"
#include "platform/text.h"

namespace zt::database {
namespace {

namespace op = platform::record_op;
namespace st = platform::record_status;

struct Handle {
  std::string position = std::string(128, ' ');
  std::string key;
  std::int16_t length = 0;
};

int Call(platform::RecordEngine& engine, int operation, Handle& h, std::span<char> record,
         int key_number) {
  std::int16_t stat = -1;
  RecordCall(engine, operation, stat, h.position, record, h.length, h.key, key_number);
  return stat;
}

int OpenFile(platform::RecordEngine& engine, Handle& h, const std::string& name) {
  h.key = name + " ";
  std::string scratch(Person::kLength, ' ');
  h.length = Person::kLength;
  return Call(engine, op::kOpen, h, scratch, platform::open_mode::kNormal);
}

// Every record along a key (Get Greater or Equal from the lowest key, then Get Next), each as
// the bytes and length the call returned.
std::vector<std::string> Walk(platform::RecordEngine& engine, Handle& h, int key_number,
                              std::size_t key_length) {
  std::vector<std::string> out;
  std::string record(Person::kLength + 16, '\0');
  h.key = std::string(key_length, '\0');
  h.length = static_cast<std::int16_t>(record.size());
  int stat = Call(engine, op::kGetGreaterOrEqual, h, record, key_number);
  while (stat == st::kSuccess) {
    out.push_back(record.substr(0, static_cast<std::size_t>(h.length)));
    h.length = static_cast<std::int16_t>(record.size());
    stat = Call(engine, op::kGetNext, h, record, key_number);
  }
  EXPECT_EQ(stat, st::kEndOfFile);
  return out;
}

// Persons with repeated names, blank and repeated references, and a duplicate code; places
// with a repeated name in another letter case. The statuses of the adds are returned.
std::vector<int> WriteFamily(RecordWriter& out) {
  std::vector<int> statuses;
  const char* names[] = {"Smith John", "de Vries Jan", "SMITH JOHN", "Adams Zoe", "smith john"};
  for (int i = 0; i < 5; ++i) {
    PersonFields p;
    p.code = 10 - i;
    p.name = names[i];
    p.reference = i % 2 ? "" : "R" + std::to_string(i % 3);
    p.birthDate = "12 MAR 18" + std::to_string(10 + i);
    p.placeCodes = {i, 0, 0, 0, i + 1};
    p.parentsMarriage = i;
    statuses.push_back(out.AddPerson(p));
  }
  PersonFields again;
  again.code = 8;  // already used
  again.name = "Someone Else";
  statuses.push_back(out.AddPerson(again));
  PersonFields last;
  last.code = 1;
  last.name = "Last One";
  statuses.push_back(out.AddPerson(last));
  statuses.push_back(out.AddLocation({1, "Leiden"}));
  statuses.push_back(out.AddLocation({2, "LEIDEN"}));
  statuses.push_back(out.AddMarriage({1, 9, 8, {1, 0}}));
  return statuses;
}

TEST(RecordWriterBulkLoad, ReadsAsARecordByRecordBuildAndRefusesDuplicates) {
  platform::testing::TempFolderDos normal_dos, bulk_dos;
  platform::RecordEngine normal_engine(normal_dos), bulk_engine(bulk_dos);
  const std::vector<int> expected = {0, 0, 0, 0, 0, st::kDuplicateKey, 0, 0, st::kDuplicateKey, 0};
  {
    RecordWriter normal(normal_engine, "");
    ASSERT_EQ(normal.Open(), 0);
    EXPECT_EQ(WriteFamily(normal), expected);
    ASSERT_EQ(normal.Close(), 0);
    RecordWriter bulk(bulk_engine, "");
    bulk.SetBulkLoad(true);
    ASSERT_EQ(bulk.Open(), 0);
    EXPECT_EQ(WriteFamily(bulk), expected);
    ASSERT_EQ(bulk.Close(), 0);
  }
  const std::size_t key_lengths[] = {4, 10, 40, 15};
  for (int k = 0; k < 4; ++k) {
    Handle a, b;
    ASSERT_EQ(OpenFile(normal_engine, a, "ZTPERSON.DT5"), 0);
    ASSERT_EQ(OpenFile(bulk_engine, b, "ZTPERSON.DT5"), 0);
    const std::vector<std::string> built = Walk(normal_engine, a, k, key_lengths[k]);
    EXPECT_EQ(built.size(), k == 3 ? 3u : 6u) << "key " << k;
    EXPECT_EQ(Walk(bulk_engine, b, k, key_lengths[k]), built) << "key " << k;
  }
  Handle loc;
  ASSERT_EQ(OpenFile(bulk_engine, loc, "ZTLOCATE.DT5"), 0);
  EXPECT_EQ(Walk(bulk_engine, loc, 1, 40).size(), 1u);

  // The finished file is an ordinary one, read from its header: rollback journal (format
  // versions 1, not WAL), marked whole (user version 1), no journal left, every key indexed.
  const std::string file = bulk_dos.ReadFile("ZTPERSON.DT5");
  ASSERT_GT(file.size(), 100u);
  EXPECT_EQ(file.substr(18, 2), std::string("\x01\x01"));
  EXPECT_EQ(file.substr(60, 4), std::string("\0\0\0\x01", 4));
  EXPECT_FALSE(std::filesystem::exists(bulk_dos.Path("ZTPERSON.DT5-journal")));
  for (int k = 1; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    EXPECT_NE(file.find("CREATE INDEX key" + n + " ON records(k" + n + ", pos)"), std::string::npos)
        << "key " << k;
  }
}

// The person file closed aside once its last person is in, finishing on its own thread while
// the other files are written: every file comes out byte for byte as when all close at the end.
TEST(RecordWriterBulkLoad, ThePersonFileClosedAsideIsTheSameFile) {
  platform::testing::TempFolderDos at_end_dos, aside_dos;
  auto build = [](platform::testing::TempFolderDos& dos, bool aside) {
    platform::RecordEngine engine(dos);
    RecordWriter out(engine, "");
    out.SetBulkLoad(true);
    out.SetBatchSize(3);  // batches that span the person file's close
    ASSERT_EQ(out.Open(), 0);
    for (int i = 1; i <= 200; ++i) {
      ASSERT_EQ(out.AddPerson({.code = i,
                               .name = "Smith " + std::to_string(i % 7),
                               .reference = "R" + std::to_string(i % 5)}),
                0);
    }
    if (aside) {
      ASSERT_EQ(out.ClosePersonsAside(), 0);
      EXPECT_EQ(out.AddPerson({.code = 201, .name = "Too Late"}), st::kFileNotOpen);
    }
    for (int i = 1; i <= 100; ++i) {
      ASSERT_EQ(out.AddMarriage({i, 2 * i, 2 * i + 1, {0, 0}}), 0);
      ASSERT_EQ(out.AddLocation({i, "Town " + std::to_string(i)}), 0);
    }
    EXPECT_EQ(out.Close(), 0);
  };
  build(at_end_dos, false);
  build(aside_dos, true);
  for (const char* file :
       {"ZTPERSON.DT5", "ZTMARR.DT5", "ZTLOCATE.DT5", "ZTSOURCE.DT5", "ZTMAIL.DT5"}) {
    const std::string bytes = at_end_dos.ReadFile(file);
    EXPECT_GT(bytes.size(), 4096u) << file;
    EXPECT_TRUE(aside_dos.ReadFile(file) == bytes) << file;
  }
  platform::RecordEngine engine(aside_dos);
  Handle h;
  ASSERT_EQ(OpenFile(engine, h, "ZTPERSON.DT5"), 0);
  EXPECT_EQ(Walk(engine, h, 2, 40).size(), 200u);
}

// The store of original spellings: held back while the person file is open in a bulk load and
// written once it is closed aside, or written at once otherwise, or written on a thread of its
// own through an engine of its own; all give the same store. An original past what one call
// carries is not kept, and without SetSpellings there is no store.
TEST(RecordWriterSpellings, HeldOrNotTheStoreGivesEveryOriginalBack) {
  const std::string longest(kLongestOriginal, 'x');
  const auto build = [&](platform::testing::TempFolderDos& dos, bool bulk, bool own,
                         bool twice = false) {
    platform::RecordEngine engine(dos), own_engine(dos);
    RecordWriter out(engine, "");
    out.SetBulkLoad(bulk);
    out.SetSpellings(true, own ? &own_engine : nullptr);
    out.SetBatchSize(2);
    ASSERT_EQ(out.Open(), 0);
    for (int i = 1; i <= 20; ++i) {
      ASSERT_EQ(out.AddPerson({.code = i, .name = "Walesa " + std::to_string(i)}), 0);
      ASSERT_EQ(out.AddSpelling(SpellingKind::kName, i, "Walesa " + std::to_string(i),
                                "Wałęsa " + std::to_string(i)),
                0);
    }
    ASSERT_EQ(out.AddSpelling(SpellingKind::kName, 21, "Long", longest), 0);
    ASSERT_EQ(out.AddSpelling(SpellingKind::kName, 22, "Longer", longest + "y"), 0);
    ASSERT_EQ(out.ClosePersonsAside(), 0);
    ASSERT_EQ(out.WriteHeldSpellings(), 0);
    ASSERT_EQ(out.AddLocation({1, "Lodz"}), 0);
    ASSERT_EQ(out.AddSpelling(SpellingKind::kPlace, 1, "Lodz", "Łódź"), 0);
    // A duplicate is refused when it is written: at once, or by the store's own thread, which
    // Close reports.
    if (twice) {
      EXPECT_EQ(out.AddSpelling(SpellingKind::kPlace, 1, "Lodz", "Łódź"),
                own ? st::kSuccess : st::kDuplicateKey);
    }
    EXPECT_EQ(out.Close(), twice && own ? st::kDuplicateKey : st::kSuccess);
  };
  platform::testing::TempFolderDos held_dos, plain_dos, own_dos, twice_dos, own_twice_dos;
  build(held_dos, true, false);
  build(plain_dos, false, false);
  build(own_dos, true, true);
  build(twice_dos, false, false, true);
  build(own_twice_dos, true, true, true);
  for (platform::testing::TempFolderDos* dos : {&held_dos, &plain_dos, &own_dos, &twice_dos}) {
    platform::RecordEngine engine(*dos);
    OriginalSpelling store(engine);
    ASSERT_TRUE(store.Open(std::string(kSpellingFileName)));
    for (int i = 1; i <= 20; ++i) {
      EXPECT_EQ(store.PersonName(i, "Walesa " + std::to_string(i) + "   "),
                "Wałęsa " + std::to_string(i));
      EXPECT_EQ(store.PlaceName(i, "Walesa " + std::to_string(i)), std::nullopt);
    }
    EXPECT_EQ(store.PersonName(21, "Long"), longest);
    EXPECT_EQ(store.PersonName(22, "Longer"), std::nullopt);
    EXPECT_EQ(store.PlaceName(1, "Lodz"), "Łódź");
    EXPECT_EQ(store.PlaceName(1, "LODZ"), std::nullopt);
    EXPECT_EQ(store.PlaceNameText(1, "LODZ"), "LODZ");
  }
  platform::testing::TempFolderDos none_dos;
  platform::RecordEngine engine(none_dos);
  RecordWriter out(engine, "");
  ASSERT_EQ(out.Open(), 0);
  EXPECT_EQ(out.AddSpelling(SpellingKind::kName, 1, "Walesa", "Wałęsa"), st::kFileNotOpen);
  EXPECT_EQ(out.Close(), 0);
  EXPECT_FALSE(std::filesystem::exists(none_dos.Path(std::string(kSpellingFileName))));
  OriginalSpelling store(engine);
  EXPECT_FALSE(store.Open(std::string(kSpellingFileName)));
  EXPECT_EQ(store.PersonNameText(1, "Walesa"), "Walesa");
}

// Through an engine of its own the store takes the spellings a few megabytes at a time while
// the persons are still written: more than one handing of them comes out whole, in order.
TEST(RecordWriterSpellings, AStoreOfItsOwnTakesThemInPiecesAndKeepsEveryOne) {
  platform::testing::TempFolderDos dos;
  const std::string long_name(3000, 'n');
  {
    platform::RecordEngine engine(dos), own_engine(dos);
    RecordWriter out(engine, "");
    out.SetBulkLoad(true);
    out.SetSpellings(true, &own_engine);
    ASSERT_EQ(out.Open(), 0);
    for (int i = 1; i <= 3000; ++i) {  // 9 MB of originals
      ASSERT_EQ(out.AddPerson({.code = i, .name = "N" + std::to_string(i)}), 0);
      ASSERT_EQ(out.AddSpelling(SpellingKind::kName, i, "N" + std::to_string(i),
                                long_name + std::to_string(i)),
                0);
    }
    ASSERT_EQ(out.ClosePersonsAside(), 0);
    ASSERT_EQ(out.WriteHeldSpellings(), 0);
    EXPECT_EQ(out.Close(), 0);
  }
  platform::RecordEngine engine(dos);
  OriginalSpelling store(engine);
  ASSERT_TRUE(store.Open(std::string(kSpellingFileName)));
  for (int i = 1; i <= 3000; ++i) {
    ASSERT_EQ(store.PersonName(i, "N" + std::to_string(i)), long_name + std::to_string(i)) << i;
  }
}

TEST(RecordWriterBulkLoad, AnUnfinishedLoadIsNotADatabaseFile) {
  platform::testing::TempFolderDos dos;
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Ends as a crash would: after a commit, without Close.
    platform::RecordEngine engine(dos);
    RecordWriter out(engine, "");
    out.SetBulkLoad(true);
    const bool ok = out.Open() == 0 && out.AddPerson({.code = 1, .name = "Smith John"}) == 0 &&
                    out.Commit() == 0;
    ::_exit(ok ? 0 : 1);
  }
  int wait_status = 0;
  ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
  ASSERT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
  platform::RecordEngine engine(dos);
  Handle h;
  EXPECT_EQ(OpenFile(engine, h, "ZTPERSON.DT5"), st::kNotADatabaseFile);
}

// The engine keeps a record without its trailing blanks: whatever the record holds, the
// reads give back its bytes and its length.
TEST(RecordStorage, EveryRecordComesBackWhole) {
  struct Case {
    const char* what;
    std::string record;
  };
  auto person = [](std::int32_t code, std::size_t length, char fill) {
    Person p;
    p.SetCode(Person::code, code);
    p.Set(Person::name, "Name " + std::to_string(code));
    std::string bytes(p.View());
    bytes.resize(length, fill);
    return bytes;
  };
  std::vector<Case> cases = {
      {"mostly blank", person(1, Person::kLength, ' ')},
      {"last byte not blank", person(2, Person::kLength, ' ')},
      {"longer, ending in blanks", person(3, Person::kLength + 8, ' ')},
      {"ending in zero bytes", person(4, Person::kLength, ' ')},
      {"a blank tail of 13 bytes", person(5, Person::kLength, ' ')},
      {"blank after its code", std::string(Person::kLength, ' ')},
  };
  cases[5].record.replace(0, 4, EncodeCode(6));
  cases[1].record.back() = 'x';
  cases[4].record[Person::kLength - 14] = 'x';
  cases[3].record.replace(Person::kLength - 3, 3, std::string(3, '\0'));

  platform::testing::TempFolderDos dos;
  platform::RecordEngine engine(dos);
  Handle h;
  std::string spec = FileSpecification(0);
  h.key = "ZTPERSON.DT5 ";
  h.length = static_cast<std::int16_t>(spec.size());
  ASSERT_EQ(Call(engine, op::kCreate, h, spec, 0), 0);
  ASSERT_EQ(OpenFile(engine, h, "ZTPERSON.DT5"), 0);
  std::vector<std::uint32_t> positions;
  for (Case& c : cases) {
    h.length = static_cast<std::int16_t>(c.record.size());
    ASSERT_EQ(Call(engine, op::kInsert, h, c.record, 0), 0) << c.what;
    std::string at(4, '\0');
    h.length = 4;
    ASSERT_EQ(Call(engine, op::kGetPosition, h, at, 0), 0);
    positions.push_back(static_cast<unsigned char>(at[0]) |
                        static_cast<std::uint32_t>(static_cast<unsigned char>(at[1])) << 8);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string buffer(Person::kLength + 16, '#');
    buffer[0] = static_cast<char>(positions[i]);
    buffer[1] = static_cast<char>(positions[i] >> 8);
    buffer[2] = buffer[3] = '\0';
    h.length = static_cast<std::int16_t>(buffer.size());
    ASSERT_EQ(Call(engine, op::kGetDirect, h, buffer, 0), 0) << cases[i].what;
    EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(h.length)), cases[i].record)
        << cases[i].what;

    h.key = EncodeCode(static_cast<std::int32_t>(i + 1));
    h.length = static_cast<std::int16_t>(buffer.size());
    ASSERT_EQ(Call(engine, op::kGetEqual, h, buffer, 0), 0) << cases[i].what;
    EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(h.length)), cases[i].record)
        << cases[i].what;
  }
  // An Update rewrites the record whole: a last byte made blank reads back as a blank.
  h.key = EncodeCode(2);
  std::string buffer(Person::kLength, ' ');
  h.length = static_cast<std::int16_t>(buffer.size());
  ASSERT_EQ(Call(engine, op::kGetEqual, h, buffer, 0), 0);
  std::string changed = person(2, Person::kLength, ' ');
  h.length = static_cast<std::int16_t>(changed.size());
  ASSERT_EQ(Call(engine, op::kUpdate, h, changed, 0), 0);
  h.key = EncodeCode(2);
  h.length = static_cast<std::int16_t>(buffer.size());
  ASSERT_EQ(Call(engine, op::kGetEqual, h, buffer, 0), 0);
  EXPECT_EQ(buffer, changed);
}

}  // namespace
}  // namespace zt::database
