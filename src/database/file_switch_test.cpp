// The switch of the five files: killed after every rename in turn and finished by the next
// program; a switch held by a running import; a damaged journal.
#include "database/file_switch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "database/record_layouts.h"
#include "platform/testing/test_platform.h"

namespace zt::database {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FiveNames() {
  std::vector<std::string> names;
  for (const auto& layout : kFileLayouts) names.emplace_back(layout.file_name);
  return names;
}

class FileSwitch : public ::testing::Test {
 protected:
  platform::TestPlatform tp_;
  fs::path Dir() const { return tp_.dir() / "DB"; }
  fs::path Built() const { return Dir() / ".zt-import-built"; }

  // The data folder with the old set (names as given) and a built new set beside it.
  void Lay(const std::vector<std::string>& old) {
    fs::create_directories(Built());
    for (const std::string& o : old) std::ofstream(Dir() / o) << "old " << o;
    for (const std::string& n : FiveNames()) std::ofstream(Built() / n) << "new " << n;
  }
  // What the folder holds: every entry, and each file's text.
  std::set<std::string> Entries() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(Dir())) {
      std::string text;
      if (e.is_regular_file()) std::getline(std::ifstream(e.path()), text);
      out.insert(e.path().filename().string() + (text.empty() ? "" : "=" + text));
    }
    return out;
  }
  std::set<std::string> NewSet() const {
    std::set<std::string> out;
    for (const std::string& n : FiveNames()) out.insert(n + "=new " + n);
    return out;
  }
};

TEST_F(FileSwitch, AKillAfterAnyRenameIsFinishedByTheNextProgram) {
  // An old set in the usual names, one with a name in other case, and none (a first import).
  const std::vector<std::vector<std::string>> olds = {
      FiveNames(), {"ztperson.dt5", "ZTMARR.DT5"}, {}};
  for (const auto& old : olds) {
    const int renames = static_cast<int>(old.size()) + 5;
    for (int stop = 0; stop < renames; ++stop) {
      SCOPED_TRACE("old files " + std::to_string(old.size()) + ", killed after " +
                   std::to_string(stop) + " renames");
      fs::remove_all(Dir());
      Lay(old);
      std::string error;
      EXPECT_FALSE(SwitchFiles(Built().string(), Dir().string(), old, error, {stop}));
      ASSERT_TRUE(fs::exists(Dir() / kSwitchJournal));
      EXPECT_EQ(CheckLeftSwitch(Dir().string(), 0, error), SwitchCheck::kFinished) << error;
      EXPECT_EQ(Entries(), NewSet());  // the new set whole; journal and folders gone
      EXPECT_EQ(CheckLeftSwitch(Dir().string(), 0, error), SwitchCheck::kNone);
    }
  }
}

TEST_F(FileSwitch, AWholeSwitchLeavesOnlyTheNewSet) {
  Lay(FiveNames());
  std::string error;
  ASSERT_TRUE(SwitchFiles(Built().string(), Dir().string(), FiveNames(), error)) << error;
  fs::remove_all(Built());
  EXPECT_EQ(Entries(), NewSet());
}

TEST_F(FileSwitch, ARunningSwitchIsWaitedForAndADamagedJournalTouchesNothing) {
  Lay(FiveNames());
  std::string error;
  ASSERT_FALSE(SwitchFiles(Built().string(), Dir().string(), FiveNames(), error, {3}));
  {
    FolderLock held(Dir().string(), 0);  // as the import holds it while it switches
    ASSERT_TRUE(held.held());
    EXPECT_EQ(CheckLeftSwitch(Dir().string(), 100, error), SwitchCheck::kBusy);
    EXPECT_NE(error.find("an import is moving the database files"), std::string::npos);
  }
  const std::set<std::string> before = [&] {
    std::ofstream(Dir() / kSwitchJournal) << "zt-import switch 1\nbuilt ../../etc\n";
    return Entries();
  }();
  EXPECT_EQ(CheckLeftSwitch(Dir().string(), 0, error), SwitchCheck::kFailed);
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  EXPECT_EQ(Entries(), before);
}

}  // namespace
}  // namespace zt::database
