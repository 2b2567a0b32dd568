// Hand-back: finding the main program, and the exec itself in a child process.
#include "platform/exec_chain.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/testing/test_platform.h"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;

void MakeProgram(const TestPlatform& t, const std::string& name, bool executable = true) {
  t.WriteFile(name, "#!/bin/sh\n: > handed-back\n");
  fs::permissions(t.dir() / name, executable ? fs::perms::owner_all : fs::perms::owner_read);
}

TEST(ExecChain, FindsTheMainProgramWithoutRegardToCase) {
  TestPlatform t;
  const std::string here = (t.dir() / "work").string(), bin = (t.dir() / "bin").string();
  fs::create_directories(here);
  EXPECT_EQ(FindMainProgram(here, ""), "");
  MakeProgram(t, "bin/zt5main.exe");
  EXPECT_EQ(FindMainProgram(here, "relative:" + bin), bin + "/zt5main.exe");
  EXPECT_EQ(FindMainProgram(here, "bin"), "");  // relative PATH entries are not searched
  MakeProgram(t, "work/ZT5MAIN", false);        // not executable: not a program
  EXPECT_EQ(FindMainProgram(here, bin), bin + "/zt5main.exe");
  MakeProgram(t, "work/zt5main.sh");
  EXPECT_EQ(FindMainProgram(here, bin), here + "/zt5main.sh");  // the current folder first
  MakeProgram(t, "work/Zt5Main.Exe");
  EXPECT_EQ(FindMainProgram(here, bin), here + "/Zt5Main.Exe");  // .EXE before .SH
  fs::create_directories(t.dir() / "work/zt5main");  // a folder of that name is no program
  EXPECT_EQ(FindMainProgram(here, bin), here + "/Zt5Main.Exe");
}

TEST(ExecChain, ReportsAMissingMainProgram) {
  TestPlatform t;
  ExecChain chain(t.dir().string());
  // PATH of the test machine holds no ZT5MAIN.
  EXPECT_EQ(chain.HandBack(), "ZT5MAIN was not found; the program ends.");
}

TEST(ExecChain, ReplacesTheProcessWithTheMainProgramInTheWorkingFolder) {
  TestPlatform t;
  MakeProgram(t, "zt5main");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir("/") != 0) ::_exit(43);  // the test then sees the wrong status
    ExecChain chain(t.dir().string());
    (void)chain.HandBack();
    ::_exit(42);  // only reached when the exec failed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(t.Exists("handed-back"));
}

TEST(ExecChain, ReportsAProgramThatCannotBeStarted) {
  TestPlatform t;
  t.WriteFile("ZT5MAIN", "no interpreter line, not a binary");
  fs::permissions(t.dir() / "ZT5MAIN", fs::perms::owner_all);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ExecChain chain(t.dir().string());
    const std::string text = chain.HandBack();
    ::_exit(text.rfind("ZT5MAIN could not be started (", 0) == 0 ? 7 : 8);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace zt::platform
