// The test machine.
#include "platform/testing/test_platform.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/posix_dos.h"
#include "platform/record_manager/engine.h"

namespace zt::platform {

void TestKeyboard::PushText(std::string_view text) {
  for (char c : text) PushChar(static_cast<unsigned char>(c));
}

void TestKeyboard::Idle(int) {
  if (++idles_in_a_row_ < 2) return;
  if (!script_.empty() && std::holds_alternative<MouseState>(script_.front())) {
    mouse_.state = std::get<MouseState>(script_.front());
    script_.pop_front();
    return;
  }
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
    Step step = std::move(script_.front());
    script_.pop_front();
    if (auto* key = std::get_if<Key>(&step)) return *key;
    if (auto* state = std::get_if<MouseState>(&step)) {
      mouse_.state = *state;
      return std::nullopt;  // the program reads the mouse in the same pass
    }
    std::get<std::function<void()>>(step)();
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
  return std::make_unique<CaptureJob>(bytes[port], fail_writes);
}

TestPlatform::TestPlatform() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    dir_ = base / ("zt-test-" + std::to_string(rd()) + std::to_string(rd()));
    if (std::filesystem::create_directory(dir_)) break;
  }
  PosixDos::Config config;
  config.current_dir = dir_.string();
  config.drives['C'] = dir_.string();
  dos = std::make_unique<PosixDos>(config, screen, printers);
  records = std::make_unique<RecordEngine>(*dos);
  platform_ = std::make_unique<Platform>(
      Platform{screen, keyboard, mouse, clock, *dos, printers, chain, *records});
}

TestPlatform::~TestPlatform() {
  platform_.reset();
  records.reset();
  dos.reset();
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
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TestPlatform::Exists(const std::string& name) const {
  return std::filesystem::exists(dir_ / name);
}

}  // namespace zt::platform
