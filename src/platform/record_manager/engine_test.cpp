// The engine on its own: the read transaction's cursor and last record, and the files it
// refuses as not its own or not whole.
#include "platform/record_manager/engine.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/record_manager/file_spec.h"
#include "platform/record_manager/status.h"
#include "platform/testing/temp_folder_dos.h"

namespace zt::platform {
namespace {

namespace op = record_op;
namespace st = record_status;

constexpr std::size_t kRecord = 16;  // code (4), group (4), text (8)

void Word(std::string& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Key 0: the code, unique. Key 1: the group, duplicates in insertion order.
std::string Spec() {
  std::string b(16 + 2 * 16, '\0');
  Word(b, 0, kRecord);
  Word(b, 2, 512);
  Word(b, 4, 2);
  Word(b, 16, 1);
  Word(b, 18, 4);
  Word(b, 32, 5);
  Word(b, 34, 4);
  Word(b, 36, key_flag::kDuplicates | key_flag::kModifiable);
  return b;
}

std::string Record(std::string code, std::string group, std::string text) {
  code.resize(4, ' ');
  group.resize(4, ' ');
  text.resize(8, ' ');
  return code + group + text;
}

struct File {
  std::string block = std::string(kPositionBlockSize, ' ');
  std::string key;
};

class EngineTest : public ::testing::Test {
 protected:
  int Call(RecordEngine& e, int operation, File& f, std::string& data, int key_number) {
    auto length = static_cast<std::uint16_t>(data.size());
    const int status = e.Call(operation, f.block, data, length, f.key, key_number);
    data.resize(length);
    return status;
  }
  int Create(const std::string& name) {
    File f;
    f.key = name + " ";
    std::string spec = Spec();
    return Call(engine_, op::kCreate, f, spec, 0);
  }
  int Open(RecordEngine& e, File& f, const std::string& name, int mode = 0) {
    f.key = name + " ";
    std::string scratch(kRecord, ' ');
    return Call(e, op::kOpen, f, scratch, mode);
  }
  int Insert(RecordEngine& e, File& f, const std::string& record) {
    std::string r = record;
    return Call(e, op::kInsert, f, r, 0);
  }
  // The code of the record a read gave, or the status when it gave none.
  std::string Read(RecordEngine& e, File& f, int operation, int key_number,
                   const std::string& key = "") {
    if (!key.empty()) f.key = key;
    std::string r(kRecord, ' ');
    const int status = Call(e, operation, f, r, key_number);
    return status == st::kSuccess ? r.substr(0, 4) + r.substr(8)
                                  : "status " + std::to_string(status);
  }
  // Every record along the group key, from its lowest group.
  std::vector<std::string> WalkGroups(File& f) {
    std::vector<std::string> out;
    for (std::string r = Read(engine_, f, op::kGetGreaterOrEqual, 1, std::string(4, '\0'));
         r.rfind("status", 0) != 0; r = Read(engine_, f, op::kGetNext, 1)) {
      out.push_back(r);
    }
    return out;
  }
  // The record address of the current record (Get Position).
  std::string Position(File& f) {
    std::string address(4, '\0');
    EXPECT_EQ(Call(engine_, op::kGetPosition, f, address, 0), st::kSuccess);
    return address;
  }

  testing::TempFolderDos dos_;
  RecordEngine engine_{dos_};
};

TEST_F(EngineTest, GetNextInAReadTransactionWalksAsOutsideOneThroughMovesAndWrites) {
  ASSERT_EQ(Create("F.DT5"), st::kSuccess);
  File f;
  ASSERT_EQ(Open(engine_, f, "F.DT5"), st::kSuccess);
  for (int i = 0; i < 12; ++i) {
    const std::string code = "C" + std::to_string(10 + i);
    ASSERT_EQ(Insert(engine_, f,
                     Record(code.substr(0, 4) + " ", "G" + std::to_string(i % 3),
                            "t" + std::to_string(i))),
              st::kSuccess);
  }
  const std::vector<std::string> outside = WalkGroups(f);
  ASSERT_EQ(outside.size(), 12u);
  engine_.BeginReads();
  EXPECT_EQ(WalkGroups(f), outside);

  // A Get Direct away from the cursor and back: the walk goes on from where it stands.
  EXPECT_EQ(Read(engine_, f, op::kGetGreaterOrEqual, 1, std::string(4, '\0')), outside[0]);
  EXPECT_EQ(Read(engine_, f, op::kGetNext, 1), outside[1]);
  const std::string second = Position(f);
  EXPECT_EQ(Read(engine_, f, op::kGetNext, 1), outside[2]);
  std::string back = second;
  back.resize(kRecord, ' ');
  std::uint16_t length = kRecord;
  ASSERT_EQ(engine_.Call(op::kGetDirect, f.block, back, length, f.key, 1), st::kSuccess);
  EXPECT_EQ(Read(engine_, f, op::kGetNext, 1), outside[2]);
  EXPECT_EQ(Read(engine_, f, op::kGetNext, 1), outside[3]);

  // A write in the middle of a walk ends the read; the walk sees the new record in its place.
  ASSERT_EQ(Insert(engine_, f, Record("C99 ", "G0", "new")), st::kSuccess);
  std::vector<std::string> after = outside;
  after.insert(after.begin() + 4, "C99 new     ");
  EXPECT_EQ(WalkGroups(f), after);
  engine_.EndReads();
  EXPECT_EQ(WalkGroups(f), after);
}

TEST_F(EngineTest, TheLastRecordHandedOutIsNeverStaleInsideOrOutsideAReadTransaction) {
  ASSERT_EQ(Create("F.DT5"), st::kSuccess);
  File f;
  ASSERT_EQ(Open(engine_, f, "F.DT5"), st::kSuccess);
  ASSERT_EQ(Insert(engine_, f, Record("A001", "G1", "first")), st::kSuccess);
  ASSERT_EQ(Insert(engine_, f, Record("A002", "G1", "second")), st::kSuccess);
  RecordEngine other(dos_);
  File o;
  ASSERT_EQ(Open(other, o, "F.DT5"), st::kSuccess);
  auto direct = [&](const std::string& address) {
    std::string data = address;
    data.resize(kRecord, ' ');
    std::uint16_t length = kRecord;
    const int status = engine_.Call(op::kGetDirect, f.block, data, length, f.key, 0);
    return status == st::kSuccess ? data.substr(8, 8) : "status " + std::to_string(status);
  };
  ASSERT_EQ(Read(engine_, f, op::kGetEqual, 0, "A001"), "A001first   ");
  const std::string first = Position(f);
  {
    engine_.BeginReads();
    EXPECT_EQ(Read(engine_, f, op::kGetEqual, 0, "A001"), "A001first   ");
    EXPECT_EQ(direct(first), "first   ");
    // The engine's own update of that very record: the next read has the new bytes.
    std::string changed = Record("A001", "G2", "changed");
    ASSERT_EQ(Call(engine_, op::kUpdate, f, changed, 0), st::kSuccess);
    EXPECT_EQ(direct(first), "changed ");
    engine_.EndReads();
  }
  // Another process changes it between reads: outside a read transaction that is seen.
  ASSERT_EQ(Read(other, o, op::kGetEqual, 0, "A001"), "A001changed ");
  std::string theirs = Record("A001", "G2", "theirs");
  ASSERT_EQ(Call(other, op::kUpdate, o, theirs, 0), st::kSuccess);
  EXPECT_EQ(direct(first), "theirs  ");
  engine_.BeginReads();
  EXPECT_EQ(direct(first), "theirs  ");
  engine_.EndReads();
  // And a record deleted by the other is gone for this one's next read.
  ASSERT_EQ(Call(other, op::kDelete, o, theirs, 0), st::kSuccess);
  EXPECT_EQ(direct(first), "status " + std::to_string(st::kInvalidRecordAddress));
}

// Runs SQL on a file with SQLite itself, as another program might have left it.
void Tamper(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

TEST_F(EngineTest, AFileThatIsNotOursOrNotWholeIsNotADatabaseFile) {
  struct Case {
    const char* what;
    std::string sql;  // run on a good file of this engine; empty: the file is cut instead
  };
  const std::vector<Case> cases = {
      {"another program's database", "PRAGMA application_id = 7;"},
      {"a bulk load that never finished", "PRAGMA user_version = -1;"},
      {"no layout", "DELETE FROM file_spec;"},
      {"a layout that does not parse", "UPDATE file_spec SET spec = x'0100';"},
      {"no records table", "DROP TABLE records;"},
      {"cut short by its last pages", ""},
  };
  for (const Case& c : cases) {
    const std::string name = "T.DT5";
    std::filesystem::remove(dos_.Path(name));
    ASSERT_EQ(Create(name), st::kSuccess) << c.what;
    {
      File f;
      ASSERT_EQ(Open(engine_, f, name), st::kSuccess) << c.what;
      ASSERT_EQ(Call(engine_, op::kBeginTransaction, f, f.key, 0), st::kSuccess);
      for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(Insert(engine_, f, Record(std::to_string(1000 + i), "G", "x")), st::kSuccess);
      }
      ASSERT_EQ(Call(engine_, op::kEndTransaction, f, f.key, 0), st::kSuccess);
      std::string none;
      ASSERT_EQ(Call(engine_, op::kClose, f, none, 0), st::kSuccess);
    }
    if (c.sql.empty()) {
      const auto size = std::filesystem::file_size(dos_.Path(name));
      std::filesystem::resize_file(dos_.Path(name), size - 2 * 4096);
    } else {
      Tamper(dos_.Path(name), c.sql);
    }
    File f;
    EXPECT_EQ(Open(engine_, f, name), st::kNotADatabaseFile) << c.what;
    EXPECT_EQ(Read(engine_, f, op::kGetLast, 0), "status " + std::to_string(st::kFileNotOpen))
        << c.what;
  }
}

// A file created without syncs, for a bulk load that syncs it at its end, is the same file
// byte for byte.
TEST_F(EngineTest, AFileCreatedUnsyncedIsTheSameFile) {
  ASSERT_EQ(Create("S.DT5"), st::kSuccess);
  engine_.SetCreatesUnsynced(true);
  ASSERT_EQ(Create("U.DT5"), st::kSuccess);
  auto bytes = [this](const std::string& name) {
    std::ifstream in(dos_.Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string synced = bytes("S.DT5");
  EXPECT_FALSE(synced.empty());
  EXPECT_TRUE(bytes("U.DT5") == synced);
  File f;
  EXPECT_EQ(Open(engine_, f, "U.DT5"), st::kSuccess);
}

// A bulk load whose duplicate-key index is larger than the cache it was given is sorted in
// runs that fit the cache and merged: the same order as a load that sorts in one run.
TEST_F(EngineTest, ABulkLoadWhoseIndexOutgrowsItsCacheKeepsItsOrder) {
  constexpr unsigned kRecords = 100000;  // their group entries need about 2.7 MiB
  engine_.SetBulkLoadCacheKib(2048);
  ASSERT_EQ(Create("B.DT5"), st::kSuccess);
  {
    File f;
    ASSERT_EQ(Open(engine_, f, "B.DT5", open_mode::kBulkLoad), st::kSuccess);
    ASSERT_EQ(Call(engine_, op::kBeginTransaction, f, f.key, 0), st::kSuccess);
    for (unsigned i = 0; i < kRecords; ++i) {
      std::string code(4, '\0');
      Word(code, 0, i & 0xFFFF);
      Word(code, 2, i >> 16);
      ASSERT_EQ(Insert(engine_, f, Record(code, std::to_string(i * 7919 % 997), "x")),
                st::kSuccess);
    }
    ASSERT_EQ(Call(engine_, op::kEndTransaction, f, f.key, 0), st::kSuccess);
    std::string none;
    ASSERT_EQ(Call(engine_, op::kClose, f, none, 0), st::kSuccess);
  }
  // Whole, and along the group key every record once, each group in the order of insertion.
  File f;
  ASSERT_EQ(Open(engine_, f, "B.DT5"), st::kSuccess);
  unsigned seen = 0;
  std::string last_group;
  unsigned last_code = 0;
  f.key = std::string(4, '\0');
  for (int operation = op::kGetGreaterOrEqual;; operation = op::kGetNext) {
    std::string r(kRecord, ' ');
    if (Call(engine_, operation, f, r, 1) != st::kSuccess) break;
    const unsigned code = static_cast<unsigned char>(r[0]) | static_cast<unsigned char>(r[1]) << 8 |
                          static_cast<unsigned char>(r[2]) << 16 |
                          static_cast<unsigned char>(r[3]) << 24;
    const std::string group = r.substr(4, 4);
    ASSERT_GE(group, last_group) << seen;
    if (group == last_group) {
      ASSERT_GT(code, last_code) << seen;
    }
    last_group = group;
    last_code = code;
    ++seen;
  }
  EXPECT_EQ(seen, kRecords);
}

}  // namespace
}  // namespace zt::platform
