// Whole-file load, line count and split, and the file look-up, over a temporary folder.
#include "fileutil/file_utilities.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/faulty_dos.h"
#include "platform/testing/test_platform.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
namespace de = platform::dos_error;
using Lines = std::vector<std::string>;
using namespace std::string_view_literals;

// Loads a file of these bytes the way the word table does: count, size the array, split.
struct Loaded {
  int count;
  int load_error;
  Lines lines;
  int split_error;
};
Loaded Load(platform::TestPlatform& t, std::string_view bytes) {
  t.WriteFile("TEXT.TXT", bytes);
  FileUtilities files(t.platform().dos);
  Loaded r{files.LoadFileLines("TEXT.TXT"), files.FileError, {}, 0};
  r.lines.resize(static_cast<std::size_t>(r.count));
  files.RestoreLines(r.lines);
  r.split_error = files.FileError;
  EXPECT_TRUE(files.FileBuffer.empty());
  return r;
}

TEST(FileUtilities, CountsAndSplitsLines) {
  const struct {
    std::string_view bytes;
    int count;  // the count the load reports (over the whole file)
    Lines lines;
  } kCases[] = {
      {"A\r\nB\r\n", 2, {"A", "B"}},
      {"A\r\nB", 2, {"A", "B"}},
      {"A\r\n\r\n", 2, {"A", ""}},
      {"A\r", 1, {"A"}},
      {"\r\n", 1, {""}},
      {"ABC", 1, {"ABC"}},
      {"  A  \r\n B \r\n", 2, {"  A  ", " B "}},  // blanks are kept
      {"A\rXB\r\nC", 3, {"A", "B", "C"}},         // the byte after a CR is taken as its LF
      {"A\r\r\nB", 2, {"A", "\nB"}},
      {"A\r\nB\x1a", 2, {"A", "B"}},          // a final Ctrl-Z is not text
      {"A\r\nB\x1a\x1a", 2, {"A", "B\x1a"}},  // only one is dropped
      {"A\r\nB\0\0"sv, 2, {"A", "B"}},        // nor are trailing zero bytes
      {"A\0B"sv, 1, {std::string("A\0B", 3)}},
  };
  for (const auto& c : kCases) {
    platform::TestPlatform t;
    Loaded r = Load(t, c.bytes);
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.load_error, 0);
    EXPECT_EQ(r.split_error, 0);
    EXPECT_EQ(r.lines, c.lines);
  }
}

TEST(FileUtilities, FinalCrLfAndCtrlZLeaveNoExtraWordButTheLoadCountsTheCtrlZLine) {
  platform::TestPlatform t;
  // The count of the load runs over the whole file: the Ctrl-Z after the last line end is
  // a line of its own there; the split drops it and leaves that element as it was.
  Loaded r = Load(t, "A\r\nB\r\n\x1a");
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.lines, (Lines{"A", "B", ""}));
}

TEST(FileUtilities, SplitIntoTooSmallAnArrayChangesNothing) {
  const std::string text = "1\r\n2\r\n3\r\n4\r\n5\r\n";
  std::vector<std::uint16_t> words((text.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < text.size(); ++i)
    words[i / 2] |=
        static_cast<std::uint16_t>(static_cast<unsigned char>(text[i]) << (8 * (i % 2)));
  Lines four = {"a", "b", "c", "d"};
  EXPECT_EQ(FileUtilities::SplitLines(four, words), 100);
  EXPECT_EQ(four, (Lines{"a", "b", "c", "d"}));
  Lines six(6, "x");
  EXPECT_EQ(FileUtilities::SplitLines(six, words), 0);
  EXPECT_EQ(six, (Lines{"1", "2", "3", "4", "5", "x"}));  // elements after the last line stay
}

TEST(FileUtilities, LoadFailures) {
  platform::TestPlatform t;
  t.WriteFile("EMPTY.TXT", "");
  t.WriteFile("BIG.TXT", std::string(1000, 'x'));
  fs::create_directories(t.dir() / "FOLDER");
  auto& dos = t.platform().dos;
  const struct {
    std::string name;
    std::int64_t string_space;
    std::int64_t array_memory;
    int error;
  } kCases[] = {
      {"EMPTY.TXT", FileUtilities::kFreeStringSpace, FileUtilities::kFreeArrayMemory, 62},
      {"MISSING.TXT", FileUtilities::kFreeStringSpace, FileUtilities::kFreeArrayMemory, 53},
      {"NOWHERE\\X.TXT", FileUtilities::kFreeStringSpace, FileUtilities::kFreeArrayMemory, 76},
      {"FOLDER", FileUtilities::kFreeStringSpace, FileUtilities::kFreeArrayMemory, 75},
      {"", FileUtilities::kFreeStringSpace, FileUtilities::kFreeArrayMemory, 64},
      {std::string(65, 'A'), FileUtilities::kFreeStringSpace, FileUtilities::kFreeArrayMemory, 64},
      // The size checks: the file must fit beside the 1280-byte margins.
      {"BIG.TXT", 1000 + 1279, FileUtilities::kFreeArrayMemory, 14},
      {"BIG.TXT", FileUtilities::kFreeStringSpace, 1000 + 1279, 7},
  };
  for (const auto& c : kCases) {
    FileUtilities files(dos, c.string_space, c.array_memory);
    files.FileError = -1;
    EXPECT_EQ(files.LoadFileLines(c.name), 0) << c.name;
    EXPECT_EQ(files.FileError, c.error) << c.name;
    EXPECT_TRUE(files.FileBuffer.empty()) << c.name;
    Lines untouched = {"keep"};
    files.RestoreLines(untouched);
    EXPECT_EQ(untouched, Lines{"keep"});
  }
  // Exactly at the limits the file is read.
  FileUtilities at_limit(dos, 1000 + 1280, 1000 + 1280);
  EXPECT_EQ(at_limit.LoadFileLines("big.txt"), 1);
  EXPECT_EQ(at_limit.FileError, 0);
}

TEST(FileUtilities, ReadOnlyFileCannotBeLoaded) {
  platform::TestPlatform t;
  t.WriteFile("LANGUAGE.ZTG", "word\r\n");
  fs::permissions(t.dir(), fs::perms::all);
  fs::permissions(t.dir() / "LANGUAGE.ZTG",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  FileUtilities files(t.platform().dos);
  EXPECT_EQ(platform::testing::RunUnprivileged([&] {
              const int count = files.LoadFileLines("LANGUAGE.ZTG");
              return count != 0 ? 200 : files.FileError;
            }),
            de::kPathFileAccess);
}

TEST(FileUtilities, AFileOnlyReadLoadsFromAFolderThatMayOnlyBeRead) {
  platform::TestPlatform t;
  t.WriteFile("LANGUAGE.ZTG", "one\r\ntwo\r\n");
  platform::testing::ReadOnlyForUnprivileged(t.dir());
  FileUtilities files(t.platform().dos);
  EXPECT_EQ(platform::testing::RunUnprivileged([&] {
              const int count =
                  files.LoadFileLines("LANGUAGE.ZTG", FileUtilities::Access::kReadOnly);
              return count == 2 && files.FileError == 0 ? 0 : 100 + files.FileError;
            }),
            0);
  platform::testing::ReadOnlyForUnprivileged(t.dir(), true);
}

TEST(FileUtilities, ShortReadIsAnError) {
  platform::TestPlatform t;
  t.WriteFile("TEXT.TXT", "A\r\nB\r\n");
  platform::testing::FaultyDos faulty(t.platform().dos);
  faulty.read_error = de::kDeviceIoError;
  FileUtilities files(faulty);
  EXPECT_EQ(files.LoadFileLines("TEXT.TXT"), 0);
  EXPECT_EQ(files.FileError, de::kDeviceIoError);
  EXPECT_TRUE(files.FileBuffer.empty());
}

TEST(FileUtilities, FindFileResults) {
  platform::TestPlatform t;
  t.WriteFile("Sub/ZTOPTION.DT5", "x");
  FileUtilities files(t.platform().dos);
  EXPECT_EQ(files.FindFile(std::string("SUB\\ztoption.dt5") + '\0'), 0);  // as callers pass it
  EXPECT_EQ(files.FindFile("SUB\\ZTOPTION.DT5"), 0);
  EXPECT_EQ(files.FindFile("SUB"), 0);
  const int missing = files.FindFile("SUB\\LANGUAGE.ZTG");
  EXPECT_TRUE(missing == 258 || missing == 274) << missing;
  EXPECT_EQ(files.FindFile("NOSUCH\\LANGUAGE.ZTG"), 259);
  // A drive that is not there is absent, and not a missing path.
  const int no_drive = files.FindFile("Q:\\LANGUAGE.ZTG");
  EXPECT_NE(no_drive, 0);
  EXPECT_NE(no_drive, 259);
  EXPECT_EQ(files.FileError, 0);  // the look-up leaves the handle layer's error alone
}

}  // namespace
}  // namespace zt
