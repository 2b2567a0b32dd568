// Files a whole-program test starts from.
#include "support/fixtures.h"

#include "database/file_switch.h"
#include "database/record_layouts.h"
#include "database/record_writer.h"
#include "fileutil/working_files.h"
#include "platform/text.h"

namespace zt::testing_support {

// Each line is 11 bytes: a four-character label, two spaces, three digits, CR LF. Labels count
// from 0 while the setters count records from 1, so record 1 is the line "R000  000".
OptionsImage::OptionsImage() {
  for (int r = 0; r < 180; ++r) image_ += "R" + std::to_string(1000 + r).substr(1) + "  000\r\n";
}

// Records run from 1 to 180; any other number puts the offset past the end and replace throws. The
// new text must be exactly three bytes, or every later record shifts.
OptionsImage& OptionsImage::Short(int record, std::string_view value3) {
  image_.replace(static_cast<std::size_t>(record - 1) * 11 + 6, 3, FitWidth(value3, 3));
  return *this;
}

// A medium record lies over two short lines. Number 28 starts at byte 594, so its text covers
// bytes 600 to 610: the value and line end of short record 55 and the label of 56.
OptionsImage& OptionsImage::Medium(int record, std::string_view text11) {
  image_.replace(static_cast<std::size_t>(record - 1) * 22 + 6, 11, FitWidth(text11, 11));
  return *this;
}

// Spans six short lines. Where setters overlap, the later call wins.
OptionsImage& OptionsImage::Long(int record, std::string_view text42) {
  image_.replace(static_cast<std::size_t>(record - 1) * 66 + 6, 42, FitWidth(text42, 42));
  return *this;
}

OptionsImage StandardOptions() {
  OptionsImage o;
  o.Short(1, " 15")
      .Short(2, "  1")
      .Short(3, "  7")
      .Short(41, "196")
      .Short(44, "195")
      .Short(51, "  2")
      .Short(53, "  1")
      .Short(103, "  [")
      .Short(104, "  ]")
      .Short(132, "  1")
      .Short(180, "   ")
      .Medium(28, "Baptized")
      .Long(13, "");
  return o;
}

std::map<int, std::string> ShellWords() {
  return {{2, "Change with F9:"},
          {3, "Destination shown above"},
          {4, "PRINTER"},
          {5, "SCREEN"},
          {6, "FILE A"},
          {7, "FILE B"},
          {41, "Options file is missing   "},
          {42, "Data in:  "},
          {43, "Loading Alt keys"},
          {51, "JanFebMarAprMayJunJulAugSepOctNovDec"},
          {52, "Back to the main program"},
          {66, "Print"},
          {67, "Show"},
          {68, "Options file has the wrong size"}};
}

std::string LanguageFile(int count, const std::map<int, std::string>& words) {
  std::string out;
  for (int n = 1; n <= count; ++n) {
    auto it = words.find(n);
    // A number without a word still gets a line, because a word is found by its line position.
    // Keys above count are dropped.
    out += it != words.end() ? it->second : "word " + std::to_string(n);
    out += "\r\n";
  }
  return out;
}

void WriteEmptyDatabase(platform::TestPlatform& machine, const std::string& data_path) {
  database::RecordWriter writer(*machine.records, data_path);
  if (writer.Open() != 0 || writer.Close() != 0) throw std::runtime_error("no test database");
}

void WriteWorkingFolder(platform::TestPlatform& machine, const OptionsImage& options) {
  machine.WriteFile(std::string(kLanguageFile), LanguageFile(160, ShellWords()));
  machine.WriteFile(std::string(kOptionsFile), options.bytes());
  WriteEmptyDatabase(machine);
}

// Every file in kFileLayouts must already exist in dir, since copy_file throws otherwise.
LeftSwitch LeaveSwitch(const std::filesystem::path& dir, int renames) {
  namespace fs = std::filesystem;
  const fs::path built = dir / ".zt-import-K1lled";
  fs::create_directory(built);
  std::vector<std::string> old;
  for (const auto& layout : database::kFileLayouts) {
    fs::copy_file(dir / layout.file_name, built / layout.file_name);
    old.emplace_back(layout.file_name);
  }
  struct Killed {};
  struct StopAfter : database::FolderOps {
    explicit StopAfter(int n) : left(n) {}
    int left;
    bool Rename(const std::string& from, const std::string& to) override {
      // With renames at 2, two calls go through and the third throws before moving anything. If
      // the switch needs no more than that, it runs to its end.
      if (left-- == 0) throw Killed{};
      return FolderOps::Rename(from, to);
    }
  } stop(renames);
  std::string error;
  try {
    (void)database::SwitchFiles(built.string(), dir.string(), old, stop, error);
  } catch (const Killed&) {
  }
  LeftSwitch left{built, {}};
  for (const auto& e : fs::directory_iterator(dir)) {
    // Matches names that begin with the prefix; backup stays empty when there is none.
    if (e.path().filename().string().rfind(database::kBackupPrefix, 0) == 0) left.backup = e.path();
  }
  return left;
}

}  // namespace zt::testing_support
