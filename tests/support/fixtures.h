// Files a whole-program test starts from: a language file, an options file built record by
// record, and a working folder holding both.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/testing/test_platform.h"

namespace zt::testing_support {

// A 1980-byte options file of zero-valued short lines, with values put in by record.
class OptionsImage {
 public:
  OptionsImage();
  OptionsImage& Short(int record, std::string_view value3);
  OptionsImage& Medium(int record, std::string_view text11);
  OptionsImage& Long(int record, std::string_view text42);
  const std::string& bytes() const { return image_; }

 private:
  std::string image_;
};

// The options a test usually wants: colours 15/1/7, screen output, Esc quits, Enter required.
OptionsImage StandardOptions();

// A language file of `count` words, CR LF ended. Word n is "word n" unless `words` gives it.
std::string LanguageFile(int count, const std::map<int, std::string>& words = {});
// The words the shell reads, with texts a test can look for.
std::map<int, std::string> ShellWords();

// Creates the five database files, empty, under the DOS path prefix.
void WriteEmptyDatabase(platform::TestPlatform& machine, const std::string& data_path = "");

// Writes LANGUAGE.ZTG, ZTOPTION.DT5 and an empty database into the test machine's folder.
void WriteWorkingFolder(platform::TestPlatform& machine,
                        const OptionsImage& options = StandardOptions());

// A copy of the database of dir in an import folder of dir, and the switch to it stopped
// after the given number of renames, as a killed import leaves it.
struct LeftSwitch {
  std::filesystem::path built;   // the new set's folder
  std::filesystem::path backup;  // the old set's
};
LeftSwitch LeaveSwitch(const std::filesystem::path& dir, int renames);

}  // namespace zt::testing_support
