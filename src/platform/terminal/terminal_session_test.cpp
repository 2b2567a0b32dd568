// Starting without a terminal: a clear refusal, and nothing of the terminal touched.
#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zt::platform::terminal {
namespace {

// Standard input replaced by /dev/null for the length of a test.
class NoTerminalInput {
 public:
  NoTerminalInput() : saved_(dup(STDIN_FILENO)) {
    int null_fd = open("/dev/null", O_RDONLY);
    EXPECT_GE(null_fd, 0);
    EXPECT_GE(dup2(null_fd, STDIN_FILENO), 0);
    close(null_fd);
  }
  ~NoTerminalInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(TerminalSession, RefusesWhenInputIsNotATerminal) {
  NoTerminalInput no_terminal;
  std::string error;
  auto session = TerminalSession::Start(error);
  EXPECT_EQ(session, nullptr);
  EXPECT_NE(error.find("terminal"), std::string::npos) << error;
  // A second try gets the same answer: the first left nothing half set up.
  std::string again;
  EXPECT_EQ(TerminalSession::Start(again), nullptr);
  EXPECT_EQ(again, error);
}

}  // namespace
}  // namespace zt::platform::terminal
