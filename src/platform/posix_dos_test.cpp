// The DOS layer over a temporary folder: path resolution, drives, devices, the look-up
// results and the error numbers.
#include "platform/posix_dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/testing/faulty_dos.h"
#include "platform/testing/test_platform.h"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;

// Folder layout shared by the tests: drive C is the temporary folder itself, the current folder
// Work lies inside it, and drive D is a sibling of Work. So a path without a letter belongs to C,
// while "D:NAME" starts at D's root.
class PosixDosTest : public ::testing::Test {
 protected:
  PosixDosTest() {
    fs::create_directories(t.dir() / "Drive D" / "Sub");
    config.current_dir = (t.dir() / "Work").string();
    config.drives['C'] = t.dir().string();
    config.drives['d'] = (t.dir() / "Drive D").string();  // lower case letters are taken too
    fs::create_directories(config.current_dir);
  }
  // Gives the whole file as text, or the error as text, so that a failed comparison prints the
  // reason. Size() sets the length to read; an empty file asks for 0 bytes and comes back as "".
  std::string Read(Dos& dos, std::string_view path) {
    int error = -1;
    auto f = dos.Open(path, OpenMode::kInput, error);
    if (!f) return "error " + std::to_string(error);
    std::string out;
    const int read_error = f->Read(0, static_cast<std::size_t>(f->Size()), out);
    return read_error == 0 ? out : "read error " + std::to_string(read_error);
  }
  // Also checks that a null handle and a nonzero error come together. The open is real: kOutput
  // creates or empties the file, and the handle closes again on return.
  int OpenError(Dos& dos, std::string_view path, OpenMode mode) {
    int error = 0;
    auto f = dos.Open(path, mode, error);
    EXPECT_EQ(f == nullptr, error != 0) << path;
    return error;
  }

  TestPlatform t;
  // Each PosixDos takes its own copy. A test therefore edits this before constructing one, and
  // constructs another to try a changed setting.
  PosixDos::Config config;
};

TEST_F(PosixDosTest, MatchesExistingEntriesWithoutCaseAndCreatesNewNamesAsGiven) {
  t.WriteFile("Work/Data/ZTPerson.dt5", "person");
  PosixDos dos(config, t.screen, t.printers);
  EXPECT_EQ(Read(dos, "DATA\\ztperson.DT5"), "person");
  EXPECT_EQ(Read(dos, "data/ZTPERSON.DT5"), "person");
  // "." is skipped, "Data" is entered, ".." returns to Work, and "DATA" is then matched afresh
  // against the entries there.
  EXPECT_EQ(Read(dos, ".\\Data\\..\\DATA\\ztperson.dt5"), "person");
  // The host path carries the spelling found on disk, not the one asked for.
  EXPECT_EQ(dos.HostPath("DATA\\ZTPERSON.DT5"), (t.dir() / "Work/Data/ZTPerson.dt5").string());

  int error = -1;
  auto f = dos.Open("DATA\\New.Txt", OpenMode::kOutput, error);
  ASSERT_TRUE(f) << error;
  EXPECT_EQ(f->Append("x"), 0);
  EXPECT_EQ(f->Close(), 0);
  EXPECT_TRUE(t.Exists("Work/Data/New.Txt"));
  EXPECT_EQ(Read(dos, "data\\NEW.TXT"), "x");
}

// Needs a host file system that tells case apart; elsewhere the second WriteFile would replace the
// first file. "A.txt" equals neither name, and "A.TXT" sorts first because 'A' is 65 and 'a' is
// 97.
TEST_F(PosixDosTest, ExactNameWinsOverOneDifferingInCase) {
  t.WriteFile("Work/a.txt", "lower");
  t.WriteFile("Work/A.TXT", "upper");
  PosixDos dos(config, t.screen, t.printers);
  EXPECT_EQ(Read(dos, "a.txt"), "lower");
  EXPECT_EQ(Read(dos, "A.TXT"), "upper");
  EXPECT_EQ(Read(dos, "A.txt"), "upper");  // no exact entry: the first in byte order
}

TEST_F(PosixDosTest, DriveLettersMapToTheirFolders) {
  t.WriteFile("Drive D/Sub/F.TXT", "d sub");
  t.WriteFile("Drive D/G.TXT", "d root");
  t.WriteFile("Work/H.TXT", "c work");
  t.WriteFile("ROOT.TXT", "c root");
  PosixDos dos(config, t.screen, t.printers);
  EXPECT_EQ(Read(dos, "D:\\SUB\\F.TXT"), "d sub");
  EXPECT_EQ(Read(dos, "d:/sub/f.txt"), "d sub");
  EXPECT_EQ(Read(dos, "D:G.TXT"), "d root");  // the current folder is not on D
  EXPECT_EQ(Read(dos, "C:H.TXT"), "c work");  // but it is on C
  EXPECT_EQ(Read(dos, "C:\\ROOT.TXT"), "c root");
  // Of the mapped folders, C's is the one that holds Work, so a leading separator starts there and
  // not at the host's root.
  EXPECT_EQ(Read(dos, "\\ROOT.TXT"), "c root");  // the root of the current drive
  // ".." never leaves the drive's folder.
  EXPECT_EQ(Read(dos, "D:\\..\\..\\G.TXT"), "d root");
  // From Work the first ".." reaches C's folder, which is the root of the path; the other two then
  // change nothing.
  EXPECT_EQ(Read(dos, "..\\..\\..\\ROOT.TXT"), "c root");

  // A drive with no mapping is a drive that is not ready, never a crash.
  EXPECT_EQ(OpenError(dos, "E:\\X.TXT", OpenMode::kOutput), dos_error::kDriveNotReady);
  // A host path is given for a resolved file or a missing folder, not for a drive that is not
  // ready, hence the empty string.
  EXPECT_EQ(dos.HostPath("E:X.TXT"), "");
  EXPECT_EQ(dos.Delete("E:X.TXT"), dos_error::kDriveNotReady);
  // The result here is 256 + 15 = 271, for a letter without a mapping; drive F below gives 2, for
  // a mapped folder that is gone. The test asks just that neither reads as found or as a missing
  // path.
  const int found = dos.FindFirst("E:\\X.TXT");
  EXPECT_NE(found, find_result::kFound);
  EXPECT_NE(found, find_result::kNoSuchPath);

  // A mapped drive whose folder is gone behaves as an empty drive.
  config.drives['F'] = (t.dir() / "gone").string();
  // The constructor accepts the missing folder; each Resolve looks for it again and reports the
  // drive as not ready.
  PosixDos with_f(config, t.screen, t.printers);
  EXPECT_EQ(OpenError(with_f, "F:\\X.TXT", OpenMode::kOutput), dos_error::kDriveNotReady);
  EXPECT_NE(with_f.FindFirst("F:\\X.TXT"), find_result::kFound);
  EXPECT_NE(with_f.FindFirst("F:\\X.TXT"), find_result::kNoSuchPath);
}

TEST_F(PosixDosTest, FindFirstResults) {
  t.WriteFile("Work/Data/ZTOPTION.DT5", "o");
  PosixDos dos(config, t.screen, t.printers);
  // The trailing separator in "DATA\" adds no component, so it names the folder itself. The empty
  // name and "A*.TXT" are refused as bad names, which FindFirst reports as no such file and not as
  // a missing path.
  const struct {
    const char* path;
    int result;
  } kCases[] = {
      {"ZTOPTION.DT5", find_result::kNoSuchFile},
      {"data\\ztoption.dt5", find_result::kFound},
      {"DATA", find_result::kFound},
      {"DATA\\", find_result::kFound},
      {"C:\\WORK\\DATA", find_result::kFound},
      {"DATA\\MISSING.TXT", find_result::kNoSuchFile},
      {"NOWHERE\\MISSING.TXT", find_result::kNoSuchPath},
      {"DATA\\ZTOPTION.DT5\\X", find_result::kNoSuchPath},  // a file is no folder
      {"D:\\NOWHERE\\X", find_result::kNoSuchPath},
      {"NUL", find_result::kFound},
      {"", find_result::kNoSuchFile},
      {"A*.TXT", find_result::kNoSuchFile},
  };
  for (const auto& c : kCases) EXPECT_EQ(dos.FindFirst(c.path), c.result) << c.path;
}

TEST_F(PosixDosTest, ErrorNumbers) {
  t.WriteFile("Work/F.TXT", "f");
  fs::create_directories(t.dir() / "Work/Folder");
  PosixDos dos(config, t.screen, t.printers);
  EXPECT_EQ(OpenError(dos, "MISSING.TXT", OpenMode::kInput), dos_error::kFileNotFound);
  EXPECT_EQ(OpenError(dos, "MISSING.TXT", OpenMode::kReadWrite), dos_error::kFileNotFound);
  EXPECT_EQ(OpenError(dos, "NOWHERE\\F.TXT", OpenMode::kOutput), dos_error::kPathNotFound);
  EXPECT_EQ(OpenError(dos, "NOWHERE\\F.TXT", OpenMode::kInput), dos_error::kPathNotFound);
  EXPECT_EQ(OpenError(dos, "F.TXT\\G.TXT", OpenMode::kOutput), dos_error::kPathNotFound);
  EXPECT_EQ(OpenError(dos, "", OpenMode::kInput), dos_error::kBadFileName);
  EXPECT_EQ(OpenError(dos, "A?.TXT", OpenMode::kOutput), dos_error::kBadFileName);
  // The explicit length 3 keeps the zero byte inside the view; taken as a plain C string, the name
  // would end after "A".
  EXPECT_EQ(OpenError(dos, std::string_view("A\0B", 3), OpenMode::kOutput),
            dos_error::kBadFileName);
  EXPECT_FALSE(t.Exists("Work/A?.TXT"));
  for (OpenMode mode : {OpenMode::kInput, OpenMode::kOutput, OpenMode::kAppend, OpenMode::kRandom,
                        OpenMode::kReadWrite}) {
    // Modes that write are refused by the host's open with EISDIR. kInput does open the folder,
    // and the check for a regular file afterwards turns it down with the same number.
    EXPECT_EQ(OpenError(dos, "FOLDER", mode), dos_error::kPathFileAccess);
  }
  EXPECT_TRUE(fs::is_directory(t.dir() / "Work/Folder"));
  EXPECT_EQ(dos.Delete("FOLDER"), dos_error::kPathFileAccess);
  EXPECT_EQ(dos.Delete("MISSING.TXT"), dos_error::kFileNotFound);
  EXPECT_EQ(dos.Delete("NUL"), dos_error::kPathFileAccess);
  EXPECT_EQ(dos.Delete("f.txt"), 0);
  EXPECT_FALSE(t.Exists("Work/F.TXT"));
}

TEST_F(PosixDosTest, NamedPipesAndCharacterDevicesAreWrittenAsStreams) {
  const fs::path pipe = t.dir() / "Work" / "CHART.OUT";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Makes "E:\NULL" resolve to /dev/null by the match without case. "NULL" is an ordinary
  // component here, not the device name NUL.
  config.drives['E'] = "/dev";
  // The reader below surely comes, however loaded the machine: the wait for it is generous.
  config.reader_wait_ms = 60000;
  PosixDos dos(config, t.screen, t.printers);

  // A reader that comes late is waited for; what is written reaches it in order.
  std::string received;
  // The writer's open fails with ENXIO until this thread opens the pipe, so the 50 ms sleep makes
  // the retry loop run. The thread then reads until the writer closes.
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(pipe, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), {});
  });
  int error = -1;
  auto f = dos.Open("chart.out", OpenMode::kOutput, error);
  if (!f) {
    // The reader would wait for a writer for ever: one that opens and closes at once ends it.
    const int release = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
    if (release >= 0) ::close(release);
    // Joined before the ASSERT below can return from the test: destroying a thread that is still
    // joinable ends the whole process.
    reader.join();
  }
  ASSERT_TRUE(f) << error;
  EXPECT_TRUE(f->IsDevice());
  EXPECT_EQ(f->Size(), 0);
  EXPECT_EQ(f->Append("strip 1\r\n"), 0);
  EXPECT_EQ(f->Append("strip 2\f"), 0);
  // Closing gives the reader its end of file; without it the join would wait forever. Only after
  // the join may received be read from this thread.
  EXPECT_EQ(f->Close(), 0);
  reader.join();
  EXPECT_EQ(received, "strip 1\r\nstrip 2\f");

  // A character device takes output the same way, appended or not.
  for (OpenMode mode : {OpenMode::kOutput, OpenMode::kAppend}) {
    auto device = dos.Open("E:\\NULL", mode, error);
    ASSERT_TRUE(device) << error;
    EXPECT_EQ(device->Append("x"), 0);
    EXPECT_EQ(device->Close(), 0);
  }
  // A pipe nobody reads is, after the wait, a device that is not ready.
  config.reader_wait_ms = 200;
  // With 200 ms and steps of 50 the open is tried at 0, 50, 100, 150 and 200, and the last ENXIO
  // becomes the not-ready error.
  PosixDos impatient(config, t.screen, t.printers);
  EXPECT_EQ(OpenError(impatient, "CHART.OUT", OpenMode::kAppend), dos_error::kDriveNotReady);
  // Neither is a file to read records from.
  EXPECT_EQ(OpenError(dos, "E:\\NULL", OpenMode::kRandom), dos_error::kPathFileAccess);
  // The open for reading does not block although the pipe has no writer; the refusal comes from
  // the file type, since a stream is accepted for output modes alone.
  EXPECT_EQ(OpenError(dos, "CHART.OUT", OpenMode::kInput), dos_error::kPathFileAccess);
}

TEST_F(PosixDosTest, ReadOnlyFileRefusesReadWriteButRandomFallsBackToReading) {
  t.WriteFile("Work/RO.TXT", "read only");
  fs::permissions(t.dir(), fs::perms::all);
  // With both folders open to everyone, a refusal can come from the file's own mode. Delete in
  // particular would succeed on the host, where removing a name needs a writable folder and not a
  // writable file.
  fs::permissions(t.dir() / "Work", fs::perms::all);
  fs::permissions(t.dir() / "Work/RO.TXT",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  PosixDos dos(config, t.screen, t.printers);
  // Root's rights pass the host's permission checks, so the refusals can be seen only without
  // them.
  EXPECT_EQ(
      testing::RunUnprivileged([&] { return OpenError(dos, "ro.txt", OpenMode::kReadWrite); }),
      dos_error::kPathFileAccess);
  EXPECT_EQ(testing::RunUnprivileged([&] { return OpenError(dos, "ro.txt", OpenMode::kAppend); }),
            dos_error::kPathFileAccess);
  EXPECT_EQ(testing::RunUnprivileged([&] { return dos.Delete("RO.TXT"); }),
            dos_error::kPathFileAccess);
  // Read-write and write-only opens both fail, and the read-only one succeeds. The lambda reports
  // through one int: 100 + error for a failed open, 1 for a wrong read, else the result of the
  // write.
  EXPECT_EQ(testing::RunUnprivileged([&] {
              int error = 0;
              auto f = dos.Open("RO.TXT", OpenMode::kRandom, error);
              if (!f) return 100 + error;
              std::string out;
              if (f->Read(0, 4, out) != 0 || out != "read") return 1;
              return f->Write(0, "x");  // the handle only reads
            }),
            dos_error::kBadFileMode);
  EXPECT_EQ(t.ReadFile("Work/RO.TXT"), "read only");
}

TEST_F(PosixDosTest, RecordsAppendAndHandleRules) {
  PosixDos dos(config, t.screen, t.printers);
  int error = -1;
  auto f = dos.Open("REC.DAT", OpenMode::kRandom, error);
  ASSERT_TRUE(f) << error;
  // Records are numbered from 1, so record 2 of length 3 starts at offset 3. Writing it first
  // leaves bytes 0 to 2 as the hole, which the next line fills.
  EXPECT_EQ(f->Write(RecordOffset(3, 2), "bbb"), 0);  // a hole before record 2 reads as zeros
  EXPECT_EQ(f->Write(RecordOffset(3, 1), "aaa"), 0);
  EXPECT_EQ(f->Size(), 6);
  std::string out;
  EXPECT_EQ(f->Read(RecordOffset(3, 2), 3, out), 0);
  EXPECT_EQ(out, "bbb");
  EXPECT_EQ(f->Read(RecordOffset(3, 2), 5, out), dos_error::kInputPastEnd);
  EXPECT_EQ(out, "bbb");  // what could be read is kept
  // Positioned writes do not move the handle's own offset, so Append has to seek to the end first;
  // "cc" lands at offset 6.
  EXPECT_EQ(f->Append("cc"), 0);
  EXPECT_EQ(f->Close(), 0);
  EXPECT_NE(f->Close(), 0);
  EXPECT_NE(f->Read(0, 1, out), 0);
  EXPECT_EQ(t.ReadFile("Work/REC.DAT"), "aaabbbcc");

  // Append keeps what is there and writes only at the end.
  auto a = dos.Open("rec.dat", OpenMode::kAppend, error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->Append("dd"), 0);
  EXPECT_EQ(a->Write(0, "zz"), dos_error::kBadFileMode);
  // An append handle is opened for writing alone, so reading fails even though the file has data.
  EXPECT_EQ(a->Read(0, 1, out), dos_error::kBadFileMode);
  a.reset();  // closed by its destructor
  EXPECT_EQ(t.ReadFile("Work/REC.DAT"), "aaabbbccdd");

  // Output starts the file again; random reopens without truncating.
  dos.Open("REC.DAT", OpenMode::kOutput, error).reset();
  EXPECT_EQ(t.ReadFile("Work/REC.DAT"), "");
  EXPECT_EQ(OpenError(dos, "REC.DAT", OpenMode::kReadWrite), 0);
}

TEST_F(PosixDosTest, DevicesAreOnlyTheBareNames) {
  PosixDos dos(config, t.screen, t.printers);
  int error = -1;
  auto scrn = dos.Open("scrn:", OpenMode::kOutput, error);
  ASSERT_TRUE(scrn);
  EXPECT_TRUE(scrn->IsDevice());
  t.screen.Locate(3, 5);
  // "one" starts at column 5 of row 3. CR LF counts as one line end, each lone CR as another, so
  // "two" is on row 4 and "three" on row 5. The final CR already moves to row 6, and the LF
  // opening the next write is swallowed, leaving "four" there.
  EXPECT_EQ(scrn->Append("one\r\ntwo\rthree\r"), 0);
  EXPECT_EQ(scrn->Append("\nfour"), 0);  // the LF of a CR split over two writes
  EXPECT_EQ(t.screen.RowText(3).substr(4, 3), "one");
  EXPECT_EQ(t.screen.RowText(4).substr(0, 4), "two ");
  EXPECT_EQ(t.screen.RowText(5).substr(0, 6), "three ");
  EXPECT_EQ(t.screen.RowText(6).substr(0, 5), "four ");
  std::string out;
  EXPECT_EQ(scrn->Read(0, 1, out), dos_error::kBadFileMode);

  auto nul = dos.Open("Nul", OpenMode::kAppend, error);
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->Append("gone"), 0);
  EXPECT_EQ(nul->Read(0, 1, out), dos_error::kInputPastEnd);

  for (const char* name : {"LPT1:", "lpt2", "Lpt1"}) {
    auto lpt = dos.Open(name, OpenMode::kOutput, error);
    ASSERT_TRUE(lpt) << name;
    EXPECT_EQ(lpt->Append(std::string("\x1b@") + name), 0);
    EXPECT_EQ(lpt->Close(), 0);
  }
  EXPECT_EQ(t.printers.jobs, 3);
  // The bytes are kept by port number: the first and third jobs went to port 1 in that order, the
  // second to port 2.
  EXPECT_EQ(t.printers.bytes[1], "\x1b@LPT1:\x1b@Lpt1");
  EXPECT_EQ(t.printers.bytes[2], "\x1b@lpt2");
  // Close stores the job's closing words in a string shared with the PosixDos, so the note
  // outlives the handle.
  EXPECT_EQ(dos.LastPrinterNote(), "captured");
  t.printers.fail_writes = true;
  auto offline = dos.Open("LPT1", OpenMode::kOutput, error);
  ASSERT_TRUE(offline);
  // The open still succeeds; the fault shows at the first write that carries data, as an empty
  // append does not reach the job.
  EXPECT_EQ(offline->Append("x"), dos_error::kDeviceFault);

  // As a component of a longer path these are plain files.
  fs::create_directories(t.dir() / "Work/Dir");
  // The device test compares the whole path, so any prefix makes the name a file. "C:\NUL" lands
  // in C's root folder and ".\SCRN" in Work.
  for (const char* name : {"C:\\NUL", "DIR\\LPT1", ".\\SCRN"}) {
    auto f = dos.Open(name, OpenMode::kOutput, error);
    ASSERT_TRUE(f) << name;
    EXPECT_FALSE(f->IsDevice()) << name;
    EXPECT_FALSE(dos.HostPath(name).empty()) << name;
  }
  EXPECT_TRUE(t.Exists("NUL"));
  EXPECT_TRUE(t.Exists("Work/Dir/LPT1"));
  EXPECT_EQ(dos.HostPath("LPT1:"), "");
}

TEST_F(PosixDosTest, NamesOutsideAsciiBecomeUtf8OnTheHost) {
  PosixDos dos(config, t.screen, t.printers);
  int error = -1;
  auto f = dos.Open("M\x9aLLER.TXT", OpenMode::kOutput, error);  // U umlaut in CP437
  ASSERT_TRUE(f) << error;
  f.reset();
  EXPECT_TRUE(t.Exists("Work/M\xc3\x9cLLER.TXT"));
  // The byte 9A turns into the same two UTF-8 bytes as before, so the remaining differences are in
  // ASCII letters, which the match ignores.
  EXPECT_EQ(dos.FindFirst("m\x9aller.txt"), find_result::kFound);
}

// The budget of 5 bytes spans the appends: "abc" takes 3, "defg" gets just "de" written before the
// disk is full, and "h" finds nothing left. The partial write stays in the file, giving "abcde".
TEST(FaultyDos, DiskFillsAfterTheBudget) {
  TestPlatform t;
  testing::FaultyDos faulty(*t.dos);
  faulty.write_budget = 5;
  int error = -1;
  auto f = faulty.Open("OUT.TXT", OpenMode::kOutput, error);
  ASSERT_TRUE(f) << error;
  EXPECT_EQ(f->Append("abc"), 0);
  EXPECT_EQ(f->Append("defg"), dos_error::kDiskFull);
  EXPECT_EQ(f->Append("h"), dos_error::kDiskFull);
  EXPECT_EQ(f->Close(), 0);
  EXPECT_EQ(t.ReadFile("OUT.TXT"), "abcde");
  // From here an open fails with this number even though the file exists.
  faulty.open_error = dos_error::kDriveNotReady;
  EXPECT_FALSE(faulty.Open("OUT.TXT", OpenMode::kInput, error));
  EXPECT_EQ(error, dos_error::kDriveNotReady);
}

}  // namespace
}  // namespace zt::platform
