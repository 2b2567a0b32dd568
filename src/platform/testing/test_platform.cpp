// The test machine.
#include "platform/testing/test_platform.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/posix_dos.h"
#include "platform/record_manager/engine.h"

namespace zt::platform {

// Runs a scripted test and builds the machine under it. The Push calls queue steps, and Poll and
// Idle take them from the front, so keys, mouse changes and checks happen in the order queued.
// Mouse steps are written into the TestMouse that the program reads. TestPlatform sets the DOS
// layer and the record manager over one folder and binds them with the scripted devices into a
// Platform, while CapturePrinters gathers the job bytes by port.
void TestKeyboard::PushText(std::string_view text) {
  for (char c : text) PushChar(static_cast<unsigned char>(c));
}

void TestKeyboard::PushKeys(std::string_view keys) {
  // The transparent comparison lets find take a string_view without building a string.
  static const std::map<std::string, Key, std::less<>> kNamed = {
      {"Enter", Key::Char(13)},
      {"Esc", Key::Char(27)},
      {"Bs", Key::Char(8)},
      {"Tab", Key::Char(9)},
      {"CtrlA", Key::Char(1)},
      {"ShiftTab", Key::Ext(scan::kShiftTab)},
      {"Up", Key::Ext(scan::kUp)},
      {"Down", Key::Ext(scan::kDown)},
      {"Left", Key::Ext(scan::kLeft)},
      {"Right", Key::Ext(scan::kRight)},
      {"Home", Key::Ext(scan::kHome)},
      {"End", Key::Ext(scan::kEnd)},
      {"PgUp", Key::Ext(scan::kPgUp)},
      {"PgDn", Key::Ext(scan::kPgDn)},
      {"Ins", Key::Ext(scan::kIns)},
      {"Del", Key::Ext(scan::kDel)},
      {"F1", Key::Ext(scan::kF1)},
      {"F2", Key::Ext(scan::kF2)},
      {"F3", Key::Ext(scan::kF3)},
      {"F4", Key::Ext(scan::kF4)},
      {"F5", Key::Ext(scan::kF5)},
      {"F6", Key::Ext(scan::kF6)},
      {"F7", Key::Ext(scan::kF7)},
      {"F8", Key::Ext(scan::kF8)},
      {"F9", Key::Ext(scan::kF9)},
      {"F10", Key::Ext(scan::kF10)},
      {"CtrlF3", Key::Ext(scan::kCtrlF3)},
      {"AltF2", Key::Ext(scan::kAltF2)},
      {"AltF10", Key::Ext(scan::kAltF10)},
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '{') {
      PushChar(static_cast<unsigned char>(keys[i]));
      continue;
    }
    std::size_t close = keys.find('}', i);
    if (close == std::string_view::npos) throw std::invalid_argument("unclosed { in key script");
    std::string_view name = keys.substr(i + 1, close - i - 1);
    // The loop's own increment then steps past the brace: in "a{Up}b" i becomes 4 here and the
    // next character read is b.
    i = close;
    if (auto it = kNamed.find(name); it != kNamed.end()) {
      Push(it->second);
    } else if (name.size() == 5 && name.substr(0, 4) == "Alt+") {
      // A zero from the letter table means no such letter, so the digits are tried before the
      // script is rejected.
      unsigned char s = scan::AltLetter(name[4]);
      if (!s) s = scan::AltDigit(name[4]);
      if (!s) throw std::invalid_argument("unknown Alt key in key script");
      PushExt(s);
    } else if (name.size() > 1 && name[0] == '#') {
      // This is also how a script types an opening brace, which otherwise starts a name: "{#123}".
      PushChar(static_cast<unsigned char>(std::stoi(std::string(name.substr(1)))));
    } else {
      throw std::invalid_argument("unknown key name in key script: " + std::string(name));
    }
  }
}

void TestKeyboard::Idle(int) {
  // Poll sets the count back to zero, so a single pause between two polls changes nothing. A mouse
  // step does not reset it: after a press taken at the second idle, a release queued next is taken
  // at the third.
  if (++idles_in_a_row_ < 2) return;
  if (!script_.empty() && script_.front().kind == Step::kMouse) {
    mouse_.state = script_.front().mouse;
    script_.pop_front();
    return;
  }
  // A key or check at the front is left for Poll. If the program keeps idling instead, the 1001st
  // idle in a row throws, which ends an otherwise endless wait.
  if (idles_in_a_row_ > 1000)
    throw ScriptExhausted("the program waits without reading keys; screen:\n" + screen_.Snapshot());
}

std::optional<Key> TestKeyboard::Poll() {
  idles_in_a_row_ = 0;
  for (;;) {
    if (script_.empty()) {
      // A program polling an empty script would wait forever: stop it with the screen shown.
      throw ScriptExhausted("key script used up; screen:\n" + screen_.Snapshot());
    }
    // The step leaves the queue before it is acted on, so a check may push further steps or ask
    // how many remain.
    Step step = std::move(script_.front());
    script_.pop_front();
    switch (step.kind) {
      case Step::kKey:
        return step.key;
      case Step::kMouse:
        mouse_.state = step.mouse;
        return std::nullopt;  // the program reads the mouse in the same pass
      case Step::kCheck:
        break;
    }
    std::function<void()> check = std::move(step.check);
    // After a check the loop goes on to the next step, so one poll can run several checks before
    // it returns a key. A check at the very end of the script runs and is followed by
    // ScriptExhausted.
    check();
  }
}

namespace {

class CaptureJob final : public PrinterJob {
 public:
  CaptureJob(std::string& sink, bool fail) : sink_(sink), fail_(fail) {}
  bool Write(std::string_view bytes) override {
    if (fail_) return false;
    sink_.append(bytes);
    return true;
  }
  std::string Finish() override { return "captured"; }

 private:
  std::string& sink_;
  bool fail_;
};

}  // namespace

std::unique_ptr<PrinterJob> CapturePrinters::Open(int port) {
  ++jobs;
  // The job keeps a reference to the port's string, which stays valid when other ports are added
  // to the map; later jobs on the same port append to it. The value of fail_writes is fixed for a
  // job when it opens.
  return std::make_unique<CaptureJob>(bytes[port], fail_writes);
}

TestPlatform::TestPlatform() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    dir_ = base / ("zt-test-" + std::to_string(rd()) + std::to_string(rd()));
    if (std::filesystem::create_directory(dir_)) break;
  }
  Build({{'C', dir_.string()}});
}

TestPlatform::TestPlatform(const std::filesystem::path& working_folder)
    : dir_(std::filesystem::absolute(working_folder)), owned_(false) {
  // The folder belongs to the caller, so owned_ is false and the destructor leaves it in place.
  Build(HostDriveMap());
}

void TestPlatform::Build(std::map<char, std::string> drives) {
  PosixDos::Config config;
  config.current_dir = dir_.string();
  config.drives = std::move(drives);
  // The order matters: the record engine is built on the DOS layer, and the Platform is bound to
  // both.
  dos = std::make_unique<PosixDos>(config, screen, printers);
  records = std::make_unique<RecordEngine>(*dos);
  platform_ = std::make_unique<Platform>(
      Platform{screen, keyboard, mouse, clock, *dos, printers, chain, *records});
}

TestPlatform::~TestPlatform() {
  // Released in the reverse order of Build, and here rather than as members, which would be
  // destroyed only after the folder had been removed.
  platform_.reset();
  records.reset();
  dos.reset();
  if (!owned_) return;
  std::error_code ec;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir_, ec);
}

void TestPlatform::WriteFile(const std::string& name, std::string_view bytes) const {
  std::filesystem::create_directories((dir_ / name).parent_path());
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TestPlatform::ReadFile(const std::string& name) const {
  // A missing file reads as an empty string; Exists tells the two apart.
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TestPlatform::Exists(const std::string& name) const {
  return std::filesystem::exists(dir_ / name);
}

}  // namespace zt::platform
