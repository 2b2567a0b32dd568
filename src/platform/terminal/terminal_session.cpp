// Entering and leaving the terminal mode: curses, raw keys with the interrupt key kept, the
// terminal's own modes (keypad, Alt, mouse, palette), and a restore that also works from a
// signal handler.
#include "platform/terminal/terminal_session.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <string_view>

#include "platform/signal_cleanup.h"
#include "platform/terminal/curses_screen.h"
#include "platform/terminal/screen_locale.h"
#include "platform/terminal/terminal_clock.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_modes.h"

namespace zt::platform::terminal {
namespace {

constexpr int kIn = STDIN_FILENO, kOut = STDOUT_FILENO;
// Every signal whose default action ends the program and that can be caught: the terminal is
// given back (and the registered files removed) before it ends. The first ones are faults of
// the program itself, raised again after the restore so that they still leave a core.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,  SIGABRT, SIGSYS,   SIGTRAP,
                                 SIGQUIT, SIGXCPU,   SIGINT,  SIGTERM, SIGHUP,  SIGUSR1,  SIGUSR2,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT};
constexpr std::size_t kFatalCount = std::size(kFatalSignals);
constexpr std::size_t kFaultCount = 9;  // SIGSEGV .. SIGXCPU: raised again with the default
// Ignored while the session lasts: a file grown past the size limit, or a pipe whose reader
// left, is a failed write the program reports, not a silent death.
constexpr int kIgnoredSignals[] = {SIGXFSZ, SIGPIPE};
constexpr std::size_t kIgnoredCount = std::size(kIgnoredSignals);

// What a signal handler needs to give the terminal back. Signal handlers can reach no
// object, so this is the one piece of process-wide state; it is filled before `armed` is
// set and only read while it is.
struct Emergency {
  std::atomic<bool> armed{false};
  termios saved{};         // the terminal settings found at start
  char restore[512] = {};  // control strings that undo the screen modes
  std::atomic<std::size_t> restore_length{0};
  std::atomic<int> wake_fd{-1};  // written on a resize, to wake the idle wait
};
Emergency g_emergency;  // NOLINT: reachable from signal handlers by necessity

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void EmergencyRestore() {
  if (!g_emergency.armed.exchange(false)) return;
  WriteAll(kOut, g_emergency.restore, g_emergency.restore_length.load());
  tcsetattr(kIn, TCSANOW, &g_emergency.saved);
}

void OnFatalSignal(int signal_number) {
  EmergencyRestore();
  RemoveFilesLeftBySignal();
  for (std::size_t i = 0; i < kFaultCount; ++i) {
    if (kFatalSignals[i] != signal_number) continue;
    signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered when the handler returns (the signal is blocked here)
    return;
  }
  _exit(128 + signal_number);
}

void OnResizeSignal(int) {
  int saved_errno = errno;
  int fd = g_emergency.wake_fd.load();
  if (fd >= 0) {
    char byte = 1;
    (void)!write(fd, &byte, 1);  // a full pipe already says "resized"
  }
  errno = saved_errno;
}

// A terminfo string, or empty when the terminal has none.
std::string Capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  // Padding marks ($<5>) are for tputs; written raw they would show.
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

bool Flag(const char* name) {
  return tigetflag(const_cast<char*>(name)) > 0;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

TerminalTraits TraitsOfTerminal() {
  TerminalTraits t;
  t.term = Variable("TERM");
  t.colorterm = Variable("COLORTERM");
  t.in_tmux = !Variable("TMUX").empty();
  t.in_gnu_screen = !Variable("STY").empty();
  t.xterm = !Variable("XTERM_VERSION").empty();
  t.string_capability = Capability;
  t.flag_capability = Flag;
  return t;
}

ColourDepth DepthOfTerminal() {
  if (!has_colors() || start_color() == ERR) return ColourDepth::kNone;
  if (COLORS >= 16 && COLOR_PAIRS >= PairsNeeded(ColourDepth::kSixteen))
    return ColourDepth::kSixteen;
  if (COLORS >= 8 && COLOR_PAIRS >= PairsNeeded(ColourDepth::kEight)) return ColourDepth::kEight;
  return ColourDepth::kNone;
}

// Keys as the PC keyboard gives them: no line editing, no echo, no flow control, no CR to
// LF; the interrupt key stays a signal so Ctrl+C ends the program, but suspend and quit
// are switched off (a suspended program would leave the mouse tracking on).
void SetKeyMode() {
  termios t{};
  if (tcgetattr(kIn, &t) != 0) return;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK |
                                      PARMRK | BRKINT);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  t.c_cc[VQUIT] = _POSIX_VDISABLE;
#ifdef VDSUSP
  t.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  tcsetattr(kIn, TCSANOW, &t);
  def_prog_mode();  // curses must restore this mode, not its own, if it ever resets
}

void OnTerminate() {
  EmergencyRestore();
  std::abort();
}

}  // namespace

struct TerminalSession::Parts {
  bool curses_up = false;
  bool suspended = false;  // lent to another program by Suspend
  TerminalModes modes;     // what is turned on beside curses, and how it is turned off
  SCREEN* curses = nullptr;
  int wake_read = -1, wake_write = -1;
  // The fatal signals, then SIGWINCH, then the ignored ones.
  struct sigaction old_actions[kFatalCount + 1 + kIgnoredCount] = {};
  bool handlers_installed = false;
  std::unique_ptr<CursesScreen> backend;
  std::unique_ptr<TerminalInput> input;
  std::unique_ptr<TerminalKeyboard> keyboard;
  std::unique_ptr<TerminalMouse> mouse;
  std::unique_ptr<Screen> screen;
  std::unique_ptr<TerminalClock> clock;
};

TerminalSession::TerminalSession() : parts_(std::make_unique<Parts>()) {}

TerminalSession::~TerminalSession() {
  Restore();
}

Screen& TerminalSession::screen() {
  return *parts_->screen;
}
ScreenBackend& TerminalSession::backend() {
  return *parts_->backend;
}
Keyboard& TerminalSession::keyboard() {
  return *parts_->keyboard;
}
Mouse& TerminalSession::mouse() {
  return *parts_->mouse;
}
Clock& TerminalSession::clock() {
  return *parts_->clock;
}

std::unique_ptr<TerminalSession> TerminalSession::Start(std::string& error) {
  if (!isatty(kIn) || !isatty(kOut)) {
    error = "This program needs a terminal: standard input and output must be a terminal.";
    return nullptr;
  }
  if (g_emergency.armed.load()) {
    error = "The terminal is already in use by this program.";
    return nullptr;
  }
  SetScreenLocale();
  std::unique_ptr<TerminalSession> session(new TerminalSession());
  Parts& p = *session->parts_;

  if (tcgetattr(kIn, &g_emergency.saved) != 0) {
    error = std::string("Cannot read the terminal settings: ") + std::strerror(errno);
    return nullptr;
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("Cannot set up the terminal: ") + std::strerror(errno);
    return nullptr;
  }
  p.wake_read = wake[0];
  p.wake_write = wake[1];
  g_emergency.wake_fd = p.wake_write;
  g_emergency.restore_length = 0;
  g_emergency.armed = true;  // from here a signal at least puts the settings back

  // Installed before curses starts, so that curses leaves these signals to us.
  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  for (int s : kFatalSignals) sigaddset(&fatal.sa_mask, s);
  struct sigaction resize {};
  resize.sa_handler = OnResizeSignal;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kFatalCount; ++i)
    sigaction(kFatalSignals[i], &fatal, &p.old_actions[i]);
  sigaction(SIGWINCH, &resize, &p.old_actions[kFatalCount]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < kIgnoredCount; ++i)
    sigaction(kIgnoredSignals[i], &ignore, &p.old_actions[kFatalCount + 1 + i]);
  p.handlers_installed = true;
  static std::once_flag exit_hooks;  // registered once per process; they check `armed`
  std::call_once(exit_hooks, [] {
    std::atexit(EmergencyRestore);
    std::set_terminate(OnTerminate);
  });

  // The entry to draw with, looked at before curses sends anything.
  std::string entry;
  {
    int setup_error = 0;
    if (setupterm(nullptr, kOut, &setup_error) == OK) {
      entry = EntryInPlaceOfTerm(TraitsOfTerminal(), tigetnum(const_cast<char*>("colors")));
      del_curterm(cur_term);
    }
  }
  if (!entry.empty()) p.curses = newterm(entry.c_str(), stdout, stdin);
  if (p.curses == nullptr) p.curses = newterm(nullptr, stdout, stdin);
  if (p.curses == nullptr) {
    const char* term = std::getenv("TERM");
    error = std::string("Cannot use this terminal (TERM=") + (term ? term : "") + ").";
    return nullptr;  // the destructor puts everything back
  }
  set_term(p.curses);
  p.curses_up = true;
  if (Capability("cup").empty()) {
    const char* term = std::getenv("TERM");
    error = std::string("This terminal cannot place the cursor (TERM=") + (term ? term : "") +
            "); a full-screen terminal is needed.";
    return nullptr;
  }
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // the keys are decoded by our own reader
  typeahead(-1);          // never cut a refresh short to look at the keyboard
  SetKeyMode();

  TerminalFeatures features;
  features.depth = DepthOfTerminal();
  features.characters = CharactersOfLocale(LC_GLOBAL_LOCALE);
  p.modes = ModesFor(TraitsOfTerminal(), features.depth);
  features.cursor_shapes = p.modes.cursor_shapes;

  // What a signal handler writes to leave the screen modes: cancel any half-sent control
  // string, the modes off, plain colours, the screen blank with the cursor on its last line
  // (a terminal without an alternate screen shows it from here on), cursor shown, main
  // screen back.
  std::string restore =
      "\x18" + p.modes.leave + Capability("sgr0") + Capability("op") + Capability("clear");
  if (std::string cup = Capability("cup"); !cup.empty()) {
    // Terminals stop the cursor at their last line.
    restore += tiparm(cup.c_str(), 998, 0);
  }
  restore += Capability("cnorm") + Capability("rmcup");
  restore.resize(std::min(restore.size(), sizeof g_emergency.restore));
  g_emergency.restore_length = 0;
  std::memcpy(g_emergency.restore, restore.data(), restore.size());
  g_emergency.restore_length = restore.size();

  p.backend = std::make_unique<CursesScreen>(features, kOut);
  p.input = std::make_unique<TerminalInput>(kIn, p.wake_read, *p.backend, p.modes.mouse);
  p.keyboard = std::make_unique<TerminalKeyboard>(*p.input);
  p.mouse = std::make_unique<TerminalMouse>(*p.input);
  p.screen = std::make_unique<Screen>(p.backend.get());
  p.clock = std::make_unique<TerminalClock>(*p.screen, *p.keyboard);
  WriteAll(kOut, p.modes.enter.data(), p.modes.enter.size());
  return session;
}

void TerminalSession::Suspend() {
  Parts& p = *parts_;
  if (!p.curses_up || p.suspended) return;
  g_emergency.armed = false;  // the settings are put back here; a signal just ends us
  p.backend->Blank();
  WriteAll(kOut, p.modes.leave.data(), p.modes.leave.size());
  curs_set(1);
  endwin();
  tcsetattr(kIn, TCSADRAIN, &g_emergency.saved);
  p.suspended = true;
}

void TerminalSession::Resume() {
  Parts& p = *parts_;
  if (!p.curses_up || !p.suspended) return;
  p.suspended = false;
  reset_prog_mode();  // the key mode set at start
  g_emergency.armed = true;
  p.backend->Refit();  // the first refresh after endwin also brings the screen modes back
  WriteAll(kOut, p.modes.enter.data(), p.modes.enter.size());
}

void TerminalSession::Restore() {
  if (!parts_) return;
  Parts& p = *parts_;
  // The services stay (the program may still hold them) but no longer touch the terminal.
  if (p.backend) p.backend->Detach();
  if (p.input) p.input->Detach();
  if (p.curses_up && !p.suspended) {
    if (p.backend) p.backend->Blank();
    WriteAll(kOut, p.modes.leave.data(), p.modes.leave.size());
    curs_set(1);
    endwin();
  }
  p.curses_up = false;
  if (p.curses) {
    delscreen(p.curses);
    p.curses = nullptr;
  }
  if (g_emergency.armed.exchange(false) || p.suspended) {
    tcsetattr(kIn, TCSADRAIN, &g_emergency.saved);
  }
  p.suspended = false;
  if (p.handlers_installed) {
    for (std::size_t i = 0; i < kFatalCount; ++i)
      sigaction(kFatalSignals[i], &p.old_actions[i], nullptr);
    sigaction(SIGWINCH, &p.old_actions[kFatalCount], nullptr);
    for (std::size_t i = 0; i < kIgnoredCount; ++i)
      sigaction(kIgnoredSignals[i], &p.old_actions[kFatalCount + 1 + i], nullptr);
    p.handlers_installed = false;
  }
  g_emergency.wake_fd = -1;
  if (p.wake_read >= 0) close(p.wake_read);
  if (p.wake_write >= 0) close(p.wake_write);
  p.wake_read = p.wake_write = -1;
}

}  // namespace zt::platform::terminal
