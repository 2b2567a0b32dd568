// The files a fatal signal removes: registered while the guard lives, removed by the handler
// in a child that the signal ends, kept once the guard is gone.
#include "platform/signal_cleanup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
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
  EXPECT_FALSE(RemovedOnSignal("/nonexistent/5").Registered());  // the slots are full
  held.pop_back();
  EXPECT_TRUE(RemovedOnSignal("/nonexistent/6").Registered());  // a freed slot is used again
}

}  // namespace
}  // namespace zt::platform
