// The import's input: streams read once and copied first, a named pipe that never opens,
// cancel honoured in input that holds no record, and a file that changes between the passes.
#include "gedcom/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "gedcom/import.h"
#include "platform/testing/test_platform.h"

namespace zt::gedcom {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kFamily =
    "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 FAMC @F1@\n"
    "0 @I2@ INDI\n1 NAME Bob /Alpha/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n0 TRLR\n";

std::size_t LeftoverFolders(const fs::path& dir) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    n += e.path().filename().string().rfind(".zt-import", 0) == 0;
  return n;
}

class ImportInput : public ::testing::Test {
 protected:
  platform::TestPlatform tp_;
  fs::path Dir() const { return tp_.dir() / "DB"; }
  ImportRequest Request(const fs::path& input) const {
    ImportRequest r;
    r.gedcom_path = input.string();
    r.data_dir = Dir().string();
    r.replace = true;
    return r;
  }
};

TEST_F(ImportInput, AStreamIsCopiedOnceAndGivesTheSameDatabaseAsTheFile) {
  tp_.WriteFile("family.ged", kFamily);
  const ImportResult from_file = ImportGedcom(Request(tp_.dir() / "family.ged"));
  ASSERT_EQ(from_file.status, ImportStatus::kOk) << from_file.message;

  // A named pipe whose writer comes late, as process substitution and /dev/stdin give.
  const fs::path pipe = tp_.dir() / "family.fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Opened without blocking, so that an import that never reads cannot hang the test; a
    // loaded machine may take long to come to its read, so the writer waits up to a minute.
    for (int tries = 0; tries < 3000; ++tries) {
      const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      ::fcntl(fd, F_SETFL, 0);
      EXPECT_EQ(::write(fd, kFamily.data(), kFamily.size()), static_cast<ssize_t>(kFamily.size()));
      ::close(fd);
      return;
    }
  });
  ImportRequest from_pipe_request = Request(pipe);
  const auto start = Clock::now();
  // Should the writer give up, the import waiting for it ends too, and the test fails.
  from_pipe_request.cancelled = [&] { return Clock::now() - start > std::chrono::seconds(90); };
  const ImportResult from_pipe = ImportGedcom(from_pipe_request);
  writer.join();
  ASSERT_EQ(from_pipe.status, ImportStatus::kOk) << from_pipe.message;
  EXPECT_EQ(from_pipe.counts.people, 2);
  EXPECT_EQ(from_pipe.counts.families, 1);
  EXPECT_EQ(from_pipe.counts.people, from_file.counts.people);
  EXPECT_EQ(LeftoverFolders(Dir()), 0u);  // the copy went with the import's folder
}

TEST_F(ImportInput, ANamedPipeWithoutWriterIsCancelledNotHung) {
  tp_.WriteFile("family.ged", kFamily);
  ASSERT_EQ(ImportGedcom(Request(tp_.dir() / "family.ged")).status, ImportStatus::kOk);
  const std::string before = tp_.ReadFile("DB/ZTPERSON.DT5");
  const fs::path pipe = tp_.dir() / "nobody.fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ImportRequest r = Request(pipe);
  const auto start = Clock::now();
  r.cancelled = [&] { return Clock::now() - start > std::chrono::milliseconds(400); };
  const ImportResult result = ImportGedcom(r);
  EXPECT_EQ(result.status, ImportStatus::kCancelled) << result.message;
  EXPECT_TRUE(tp_.ReadFile("DB/ZTPERSON.DT5") == before) << "the database was changed";
  EXPECT_EQ(LeftoverFolders(Dir()), 0u);
}

TEST_F(ImportInput, CancelIsHonouredInInputThatHoldsNoRecord) {
  // Gigabytes of NUL bytes (a sparse file, no disk) and megabytes of blank lines: no record
  // ever comes, yet the cancel test must be asked as the bytes go by.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"NUL bytes",
       [](const fs::path& p) {
         std::ofstream(p).close();
         fs::resize_file(p, std::uintmax_t{4} << 30);
       }},
      {"blank lines", [](const fs::path& p) { std::ofstream(p) << std::string(32 << 20, '\n'); }},
  };
  for (const Case& c : cases) {
    const fs::path input = tp_.dir() / "empty.ged";
    c.make(input);
    ImportRequest r = Request(input);
    int asked = 0;
    r.cancelled = [&] { return ++asked >= 3; };
    const ImportResult result = ImportGedcom(r);
    EXPECT_EQ(result.status, ImportStatus::kCancelled) << c.what << ": " << result.message;
    EXPECT_EQ(LeftoverFolders(Dir()), 0u) << c.what;
    fs::remove(input);
  }
}

TEST_F(ImportInput, AFileChangedBetweenThePassesFailsWithTheDatabaseUntouched) {
  std::string big = "0 HEAD\n1 CHAR UTF-8\n";
  for (int i = 1; i <= 3000; ++i) big += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME P /Q/\n";
  big += "0 TRLR\n";
  tp_.WriteFile("family.ged", kFamily);
  ASSERT_EQ(ImportGedcom(Request(tp_.dir() / "family.ged")).status, ImportStatus::kOk);
  const std::string before = tp_.ReadFile("DB/ZTPERSON.DT5");
  // Each change is made while one pass reads: in place during the second, a new file put in
  // its place during the first (the second then opens the new one).
  struct Change {
    bool in_first_pass;
    std::function<void(const fs::path&)> make;
  };
  const Change changes[] = {
      {false, [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},  // cut
      {true,
       [&](const fs::path& p) {  // replaced by another file of the same size
         std::ofstream(p.string() + ".new") << std::string(big.size(), '\n');
         fs::rename(p.string() + ".new", p);
       }},
      {true,
       [&](const fs::path& p) {  // replaced by one holding families and more persons
         std::string more = "0 HEAD\n";
         for (int i = 1; i <= 300; ++i) more += "0 @F" + std::to_string(i) + "@ FAM\n1 HUSB @I1@\n";
         for (int i = 1; i <= 6000; ++i) more += "0 @I" + std::to_string(i) + "@ INDI\n";
         std::ofstream(p.string() + ".new") << more << "0 TRLR\n";
         fs::rename(p.string() + ".new", p);
       }},
      {false,
       [&](const fs::path& p) {  // bytes changed in place, its time put back
         struct stat st {};
         ::stat(p.c_str(), &st);
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(static_cast<std::streamoff>(big.size() / 2));
         f << "X";
         f.close();
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ::utimensat(AT_FDCWD, p.c_str(), times, 0);
       }},
  };
  int which = 0;
  for (const Change& change : changes) {
    SCOPED_TRACE(++which);
    tp_.WriteFile("big.ged", big);
    ImportRequest r = Request(tp_.dir() / "big.ged");
    bool changed = false;
    r.cancelled = [&] {
      for (const auto& e : fs::directory_iterator(Dir())) {
        if (changed || !e.is_directory()) continue;
        if (fs::exists(e.path() / "ZTPERSON.DT5") != change.in_first_pass) {
          change.make(tp_.dir() / "big.ged");
          changed = true;
        }
      }
      return false;
    };
    const ImportResult result = ImportGedcom(r);
    EXPECT_TRUE(changed);
    EXPECT_EQ(result.status, ImportStatus::kCannotRead) << result.message;
    EXPECT_NE(result.message.find("changed while it was read"), std::string::npos)
        << result.message;
    EXPECT_TRUE(tp_.ReadFile("DB/ZTPERSON.DT5") == before) << "the database was changed";
    EXPECT_EQ(LeftoverFolders(Dir()), 0u);
  }
}

TEST(InputSource, TheIdentityCoversEveryByteAndTheFileItself) {
  platform::TestPlatform tp;
  tp.WriteFile("a.ged", "0 HEAD\n0 TRLR\n");
  const std::function<bool()> never;
  auto identity = [&] {
    InputSource s((tp.dir() / "a.ged").string(), never);
    s.Drain();
    return s.Identity();
  };
  const InputIdentity first = identity();
  EXPECT_EQ(first.bytes, 14);
  EXPECT_EQ(identity(), first);
  tp.WriteFile("a.ged", "0 HEAD\n0 TRLX\n");
  EXPECT_NE(identity().checksum, first.checksum);
  // A folder or a missing file is no input.
  EXPECT_FALSE(InputSource(tp.dir().string(), never).ok());
  EXPECT_FALSE(InputSource((tp.dir() / "none").string(), never).ok());
}

// The second pass reads in pieces of other sizes than the first may have: the checksum is the
// same however the bytes are cut, and any one byte changed anywhere changes it.
TEST(RunningChecksum, SameForEveryCutAndChangedByAnyByte) {
  std::string bytes(1000, ' ');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  auto sum = [](const std::string& b, std::size_t piece) {
    RunningChecksum c;
    for (std::size_t at = 0; at < b.size(); at += piece)
      c.Add(b.data() + at, std::min(piece, b.size() - at));
    return c.Value();
  };
  const std::uint64_t whole = sum(bytes, bytes.size());
  for (std::size_t piece : {1, 3, 8, 31, 32, 33, 64, 999})
    EXPECT_EQ(sum(bytes, piece), whole) << piece;
  for (std::size_t at : {0, 1, 31, 32, 500, 991, 999}) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_NE(sum(changed, 32), whole) << at;
  }
  // Cut short by a byte, or one blank longer: not the same either.
  EXPECT_NE(sum(bytes.substr(0, 999), 32), whole);
  EXPECT_NE(sum(bytes + " ", 32), whole);
}

}  // namespace
}  // namespace zt::gedcom
