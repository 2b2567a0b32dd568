// zt-timeline: the interactive timeline-chart program on a real terminal.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/exec_chain.h"
#include "platform/posix_dos.h"
#include "platform/record_manager/engine.h"
#include "platform/spool_printers.h"
#include "platform/terminal/terminal_session.h"
#include "platform/version.h"
#include "render/font_cache_leaks.h"  // a printer that takes documents gets a PDF
#include "shell/program.h"

namespace {

using zt::platform::terminal::TerminalSession;

constexpr const char* kUsage =
    "usage: zt-timeline\n"
    "  Draws timeline charts of a person's ancestors on an 80x25 text screen, to a printer\n"
    "  or to a file. Start it in a working folder made by zt-setup: it reads LANGUAGE.ZTG,\n"
    "  ZTOPTION.DT5 and ZTEVENTS.TXT there, and the database in the folder that the option\n"
    "  DataPathSetting names (blank: the working folder).\n"
    "  --help, -h   show this text\n"
    "  --version    show the version\n";

// The hand-back gives the terminal back before the main program takes it over; when there
// is no main program, the reason is kept to be told once the screen is gone.
class TerminalChain final : public zt::platform::Chain {
 public:
  // Only a reference to the session is kept, so the session must outlive the chain. In main it
  // does, being declared first and so destroyed last.
  TerminalChain(TerminalSession& session, std::string folder) : session_(session), exec_(folder) {}
  std::string HandBack() override {
    // The terminal must be restored before the hand-back, or the next program would inherit it in
    // this session's screen state. If the hand-back returns, there is no screen left to show the
    // reason on, which is why it is kept in why_ for main.
    session_.Restore();
    why_ = exec_.HandBack();
    return why_;
  }
  const std::string& Why() const { return why_; }

 private:
  TerminalSession& session_;
  zt::platform::ExecChain exec_;
  std::string why_;
};

}  // namespace

// The arguments and the folder are checked before the session starts, so help, version and
// refusals are plain output on an untouched terminal. Status 2 means that the program never began;
// afterwards the status comes from Run or from a ProgramEnd.
int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts(zt::platform::VersionLine("zt-timeline").c_str());
    return 0;
  }
  // An option counts only when it stands alone: "zt-timeline --help x" has argc 3, passes both
  // tests above and is refused here, naming "--help".
  if (argc > 1) {
    std::fprintf(stderr,
                 "zt-timeline: %s: the program takes no arguments; start it in a folder made "
                 "by zt-setup (see zt-timeline --help).\n",
                 argv[1]);
    return 2;
  }
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  if (ec) {
    std::fprintf(stderr, "zt-timeline: the current folder cannot be read: %s\n",
                 ec.message().c_str());
    return 2;
  }

  std::string error;
  auto session = TerminalSession::Start(error);
  if (!session) {
    std::fprintf(stderr, "zt-timeline: %s\n", error.c_str());
    return 2;
  }

  zt::platform::PosixDos::Config config{folder, zt::platform::HostDriveMap()};
  zt::platform::SpoolPrinters printers = zt::platform::SpoolPrinters::ForThisMachine(folder);
  zt::platform::PosixDos dos(config, session->screen(), printers);
  zt::platform::RecordEngine records(dos);
  TerminalChain chain(*session, folder);
  zt::platform::Platform platform{session->screen(),
                                  session->keyboard(),
                                  session->mouse(),
                                  session->clock(),
                                  dos,
                                  printers,
                                  chain,
                                  records};
  int status = 0;
  std::string last_words;  // what the screen said last, told again on the restored terminal
  // The Program lives only inside the try block, so it is destroyed, on return or throw, while the
  // screen, files and chain it refers to still exist.
  try {
    zt::Program program(platform);
    status = program.Run();
  } catch (const zt::platform::ProgramEnd& end) {
    status = end.status;
    last_words = end.message;
  }
  // After a hand-back that returned, this is the second Restore, so the session must accept the
  // repeat. Both messages below have to wait for it, or they would go to the screen that is being
  // given up.
  session->Restore();
  if (!last_words.empty()) std::fprintf(stderr, "%s\n", zt::Cp437ToUtf8(last_words).c_str());
  if (!chain.Why().empty()) std::fprintf(stderr, "%s\n", chain.Why().c_str());
  return status;
}
