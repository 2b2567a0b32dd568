// The import's folders: work folders left by killed imports are removed by the next one unless
// a running import holds them, and a switch a killed import left is finished first.
#include "gedcom/folder_swap.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "database/file_switch.h"
#include "database/record_layouts.h"
#include "gedcom/import.h"
#include "platform/testing/test_platform.h"

namespace zt::gedcom {
namespace {

namespace fs = std::filesystem;

const std::string kOne = "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Alpha/\n0 TRLR\n";
const std::string kTwo =
    "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Alpha/\n0 @I2@ INDI\n1 NAME B /C/\n0 TRLR\n";

class ImportFolders : public ::testing::Test {
 protected:
  platform::TestPlatform tp_;
  fs::path Dir() const { return tp_.dir() / "DB"; }
  ImportResult Run(const std::string& ged) {
    tp_.WriteFile("in.ged", ged);
    ImportRequest r;
    r.gedcom_path = (tp_.dir() / "in.ged").string();
    r.data_dir = Dir().string();
    r.replace = true;
    return ImportGedcom(r);
  }
};

TEST_F(ImportFolders, FoldersOfKilledImportsGoUnlessARunningImportHoldsThem) {
  ASSERT_EQ(Run(kOne).status, ImportStatus::kOk);
  // Left by killed imports: a work folder with a half-built file, an empty one, and a folder
  // of old files whose switch had finished.
  for (const char* name : {".zt-import-dead01", ".zt-import-dead02", ".zt-import-old-dead03"}) {
    fs::create_directories(Dir() / name);
    std::ofstream(Dir() / name / "ZTPERSON.DT5") << std::string(1 << 20, 'x');
  }
  fs::create_directories(Dir() / ".zt-import-empty0");
  // And one that a running import holds.
  fs::create_directories(Dir() / ".zt-import-live01");
  TempFolder live(Dir() / ".zt-import-live01");
  ASSERT_EQ(Run(kTwo).status, ImportStatus::kOk);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(Dir()))
    if (e.path().filename().string().rfind(".zt-import", 0) == 0)
      left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{".zt-import-live01"});
}

TEST_F(ImportFolders, TheNextImportFinishesASwitchLeftHalfWayBeforeItsOwn) {
  // A two-person set built elsewhere, then the one-person set in the data folder.
  ASSERT_EQ(Run(kTwo).status, ImportStatus::kOk);
  const fs::path built = Dir() / ".zt-import-Kill3d";
  fs::rename(Dir(), tp_.dir() / "two");
  fs::create_directories(built.parent_path());
  ASSERT_EQ(Run(kOne).status, ImportStatus::kOk);
  fs::create_directories(built);
  // The five files and the store of original spellings, each set with its own.
  std::vector<std::string> names;
  for (const auto& layout : database::kFileLayouts) names.emplace_back(layout.file_name);
  names.emplace_back(database::kSpellingFileName);
  for (const std::string& name : names) fs::copy_file(tp_.dir() / "two" / name, built / name);
  // The switch to the two-person set killed after three renames: three old files moved aside.
  std::vector<std::string> old;
  for (const fs::path& p : ExistingDatabase(Dir())) old.push_back(p.filename().string());
  ASSERT_EQ(old, names);
  struct Killed {};
  struct KilledAtFourthRename : database::FolderOps {
    int renames = 0;
    bool Rename(const std::string& from, const std::string& to) override {
      if (renames++ == 3) throw Killed{};
      return FolderOps::Rename(from, to);
    }
  } kill;
  std::string error;
  EXPECT_THROW((void)database::SwitchFiles(built.string(), Dir().string(), old, kill, error),
               Killed);
  ASSERT_TRUE(fs::exists(Dir() / database::kSwitchJournal));
  // Without replace the import must still see a whole database there, and refuse.
  tp_.WriteFile("in.ged", kTwo);
  ImportRequest r;
  r.gedcom_path = (tp_.dir() / "in.ged").string();
  r.data_dir = Dir().string();
  EXPECT_EQ(ImportGedcom(r).status, ImportStatus::kDatabaseExists);
  EXPECT_FALSE(fs::exists(Dir() / database::kSwitchJournal));
  std::size_t files = 0, folders = 0;
  for (const auto& e : fs::directory_iterator(Dir())) {
    files += e.is_regular_file();
    folders += e.is_directory();
  }
  EXPECT_EQ(files, 6u);
  EXPECT_EQ(folders, 0u);
  for (const std::string& name : names) {  // the switch was finished, not undone
    EXPECT_TRUE(tp_.ReadFile(fs::path("DB") / name) == tp_.ReadFile(fs::path("two") / name))
        << name;
  }
}

TEST_F(ImportFolders, AFullDiskIsToldAsSuchWithWhereAndTheOldDatabaseKept) {
  // A small file system of its own, in a mount namespace of a child process.
  const fs::path dir = Dir();
  fs::create_directories(dir);
  std::string big = "0 HEAD\n";
  for (int i = 1; i <= 20000; ++i)
    big += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Long/\n";
  big += "0 TRLR\n";
  tp_.WriteFile("big.ged", big);
  tp_.WriteFile("one.ged", kOne);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=400k") != 0)
      _exit(77);  // no mount namespace here
    ImportRequest r;
    r.gedcom_path = (tp_.dir() / "one.ged").string();
    r.data_dir = dir.string();
    if (ImportGedcom(r).status != ImportStatus::kOk) _exit(2);
    std::ifstream in(dir / "ZTPERSON.DT5", std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    r.gedcom_path = (tp_.dir() / "big.ged").string();
    r.replace = true;
    const ImportResult full = ImportGedcom(r);
    std::ifstream again(dir / "ZTPERSON.DT5", std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(again)), {});
    std::cerr << full.message << "\n";
    if (full.status != ImportStatus::kWriteFailed) _exit(3);
    if (full.message.find("the disk holding " + dir.string() + " is full") != 0) _exit(4);
    if (full.message.find("untouched") == std::string::npos) _exit(5);
    if (after != before) _exit(6);
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_directory()) _exit(7);  // the work folder went
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small file system";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "2: first import, 3: status, 4: no disk-full words, 5: nothing on the old database, "
         "6: old database changed, 7: work folder left";
}

}  // namespace
}  // namespace zt::gedcom
