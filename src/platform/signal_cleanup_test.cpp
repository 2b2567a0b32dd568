// The files and folders a fatal signal removes: registered while the guard lives, removed by
// the handler in a child that the signal ends, kept once the guard is gone; the termination
// handlers of a program without a terminal, and signals held while a file is made.
#include "platform/signal_cleanup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/test_platform.h"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;

void OnTerm(int) {
  RemoveFilesLeftBySignal();
  _exit(0);
}

TEST(RemovedOnSignal, TheHandlerRemovesOnlyFilesStillRegistered) {
  TestPlatform t;
  const fs::path held = t.dir() / "ZTTEMPAH.DAT", released = t.dir() / "DONE.DAT";
  std::ofstream(held) << "x";
  std::ofstream(released) << "x";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGTERM, OnTerm);
    RemovedOnSignal keep(held.string());
    { RemovedOnSignal gone(released.string()); }
    raise(SIGTERM);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(held));
  EXPECT_TRUE(fs::exists(released));
}

TEST(RemovedOnSignal, PathsThatCannotBeKeptAreNotRegistered) {
  EXPECT_FALSE(RemovedOnSignal("").Registered());
  EXPECT_FALSE(RemovedOnSignal(std::string(5000, 'a')).Registered());
  std::vector<std::unique_ptr<RemovedOnSignal>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RemovedOnSignal>("/nonexistent/" + std::to_string(i)));
    EXPECT_TRUE(held.back()->Registered()) << i;
  }
  for (int i = 4; i < 8; ++i) {
    held.push_back(std::make_unique<RemovedOnSignal>("/nonexistent/" + std::to_string(i),
                                                     SignalRemoval::kFolder));
    EXPECT_TRUE(held.back()->Registered()) << i;
  }
  EXPECT_FALSE(RemovedOnSignal("/nonexistent/9").Registered());  // the slots are full
  held.pop_back();
  EXPECT_TRUE(RemovedOnSignal("/nonexistent/10").Registered());  // a freed slot is used again
}

// Runs body in a child and returns how it ended.
int RunChild(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return status;
}

// A private folder of a few files, an empty subfolder and a link to a file outside it.
void FillFolder(const fs::path& folder, const fs::path& outside) {
  fs::create_directories(folder / "sub");
  for (const char* name : {"ZTTEMPAH.DAT", "EVENTS.TXT", ".hidden"}) {
    std::ofstream(folder / name) << "x";
  }
  for (int i = 0; i < 100; ++i) std::ofstream(folder / ("file" + std::to_string(i)));
  fs::create_symlink(outside, folder / "link");
}

// Each termination signal removes the registered folder with what it holds (a link in it goes,
// never what it points to), the registered file beside it, and then ends the program as the
// signal would: a parent sees it killed by that signal.
TEST(RemoveOnTermination, EachSignalRemovesTheFolderAndTheFilesThenEndsTheProgram) {
  for (const int sig : kTerminationSignals) {
    SCOPED_TRACE(strsignal(sig));
    TestPlatform t;
    const fs::path folder = t.dir() / "zt-chart-abcdef", file = t.dir() / "OUT.tmp1-0",
                   outside = t.dir() / "KEEP.TXT";
    std::ofstream(outside) << "kept";
    std::ofstream(file) << "x";
    FillFolder(folder, outside);
    const int status = RunChild([&] {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave a core
      const RemoveOnTermination cleanup;
      const RemovedOnSignal walk(folder.string(), SignalRemoval::kFolder);
      const RemovedOnSignal aside(file.string());
      raise(sig);
      _exit(1);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(outside));
  }
}

TEST(RemoveOnTermination, AnIgnoredSignalStaysIgnoredAndTheOldHandlersComeBack) {
  TestPlatform t;
  const fs::path folder = t.dir() / "zt-chart-abcdef";
  FillFolder(folder, t.dir() / "KEEP.TXT");
  const int status = RunChild([&] {
    signal(SIGHUP, SIG_IGN);  // as nohup leaves it
    {
      const RemoveOnTermination cleanup;
      const RemovedOnSignal walk(folder.string(), SignalRemoval::kFolder);
      raise(SIGHUP);
      struct sigaction now {};
      sigaction(SIGTERM, nullptr, &now);
      if (now.sa_handler == SIG_DFL) _exit(2);
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    _exit(after.sa_handler == SIG_DFL ? 0 : 3);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(fs::exists(folder / "ZTTEMPAH.DAT"));
}

// A signal that comes while a file is being made and registered waits until the two are done,
// and then finds the file registered.
TEST(TerminationSignalsHeld, ASignalMeanwhileComesAfterAndFindsTheFileRegistered) {
  TestPlatform t;
  const fs::path file = t.dir() / "OUT.tmp1-0";
  const int status = RunChild([&] {
    const RemoveOnTermination cleanup;
    std::unique_ptr<RemovedOnSignal> registered;
    {
      const TerminationSignalsHeld held;
      raise(SIGTERM);
      std::ofstream(file) << "x";
      if (!fs::exists(file)) _exit(2);
      registered = std::make_unique<RemovedOnSignal>(file.string());
    }
    _exit(1);  // not reached: the held signal ends the program here
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace zt::platform
