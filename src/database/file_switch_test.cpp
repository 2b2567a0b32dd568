// The switch of the five files, with and without the store of original spellings on either
// side: every host call of a switch failed or killed in turn, with and without its built and
// backup folders afterwards, and what a reader and a recovery make of it; recoveries that fail
// part way; the sweep; and journals that are not ours.
#include "database/file_switch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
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

// The five and the store of original spellings.
std::vector<std::string> SixNames() {
  std::vector<std::string> names = FiveNames();
  names.emplace_back(kSpellingFileName);
  return names;
}

std::string Text(const fs::path& p) {
  std::string text;
  std::getline(std::ifstream(p), text);
  return text;
}

// Everything below a folder: each entry's path, kind, and a file's text or a link's target.
std::map<std::string, std::string> Tree(const fs::path& top) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    const std::string rel = p.lexically_relative(top).string();
    const auto type = fs::symlink_status(p).type();
    if (type == fs::file_type::symlink) {
      out[rel] = "link " + fs::read_symlink(p).string();
    } else if (type == fs::file_type::regular) {
      out[rel] = "file " + Text(p);
    } else if (type == fs::file_type::directory) {
      out[rel] = "folder";
    } else {
      out[rel] = "other";
    }
  }
  return out;
}

// Stops the program at one host call, as a kill would, or makes that call fail.
struct Killed {};
class StepOps : public FolderOps {
 public:
  enum class At { kFail, kKill };
  explicit StepOps(int step = -1, At at = At::kFail) : step_(step), at_(at) {}
  int calls = 0;
  bool Rename(const std::string& a, const std::string& b) override {
    return Take() && FolderOps::Rename(a, b);
  }
  bool Remove(const std::string& p) override { return Take() && FolderOps::Remove(p); }
  bool RemoveTree(const std::string& p) override { return Take() && FolderOps::RemoveTree(p); }
  bool MakeFolder(const std::string& p) override { return Take() && FolderOps::MakeFolder(p); }
  bool Sync(const std::string& p) override { return Take() && FolderOps::Sync(p); }
  bool WriteJournal(const std::string& p, std::string_view t, std::string& e) override {
    if (!Take()) {
      e = "cannot write the journal";
      return false;
    }
    return FolderOps::WriteJournal(p, t, e);
  }

 private:
  bool Take() {
    if (calls++ != step_) return true;
    if (at_ == At::kKill) throw Killed{};
    errno = EIO;
    return false;
  }
  int step_;
  At at_;
};

class FileSwitch : public ::testing::Test {
 protected:
  platform::TestPlatform tp_;
  fs::path Dir() const { return tp_.dir() / "DB"; }
  fs::path Built() const { return Dir() / ".zt-import-Bu1lt0"; }
  fs::path Journal() const { return Dir() / kSwitchJournal; }

  // The data folder with the old set (names as given) and a built new set beside it, with
  // its store of original spellings or without one (as an import before the store built it).
  void Lay(const std::vector<std::string>& old, bool new_store = false) {
    fs::remove_all(Dir());
    fs::create_directories(Built());
    new_store_ = new_store;
    for (const std::string& o : old) std::ofstream(Dir() / o) << "old " << o;
    for (const std::string& n : NewNames()) std::ofstream(Built() / n) << "new " << n;
  }
  std::vector<std::string> NewNames() const { return new_store_ ? SixNames() : FiveNames(); }
  // The database files of a folder, with their texts.
  static std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.is_regular_file() && e.path().filename() != kSwitchJournal)
        out[e.path().filename().string()] = Text(e.path());
    }
    return out;
  }
  static std::map<std::string, std::string> OldSet(const std::vector<std::string>& old) {
    std::map<std::string, std::string> out;
    for (const std::string& o : old) out[o] = "old " + o;
    return out;
  }
  std::map<std::string, std::string> NewSet() const {
    std::map<std::string, std::string> out;
    for (const std::string& n : NewNames()) out[n] = "new " + n;
    return out;
  }
  std::vector<std::string> ImportFolders() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(Dir())) {
      const std::string name = e.path().filename().string();
      if (name.rfind(".zt-import-", 0) == 0 && name != kSwitchJournal) out.push_back(name);
    }
    return out;
  }

 private:
  bool new_store_ = false;
};

// Old sets: whole with a store and without, a part of one in other letter case, a store left
// alone, none.
const std::vector<std::vector<std::string>> kOldSets = {
    SixNames(), FiveNames(), {"ztperson.dt5", "ZTMARR.DT5", "ztnames.dt5"}, {"ZTNAMES.DT5"}, {}};

TEST_F(FileSwitch, EveryStepFailedOrKilledEndsWithOneWholeSet) {
  for (const auto& old : kOldSets) {
    for (const bool new_store : {true, false}) {
      SCOPED_TRACE(std::string("new set ") + (new_store ? "with" : "without") + " its store");
      Lay(old, new_store);
      StepOps count;
      std::string error;
      ASSERT_EQ(SwitchFiles(Built().string(), Dir().string(), old, count, error),
                SwitchResult::kDone)
          << error;
      ASSERT_EQ(Files(Dir()), NewSet());
      for (int step = 0; step < count.calls; ++step) {
        for (const StepOps::At at : {StepOps::At::kFail, StepOps::At::kKill}) {
          for (int lose = 0; lose < 4; ++lose) {
            SCOPED_TRACE(std::to_string(old.size()) + " old files, step " + std::to_string(step) +
                         (at == StepOps::At::kKill ? " killed" : " failed") + ", lost " +
                         (lose & 1 ? "built " : "") + (lose & 2 ? "backup" : ""));
            Lay(old, new_store);
            StepOps ops(step, at);
            bool killed = false;
            SwitchResult result = SwitchResult::kDone;
            try {
              result = SwitchFiles(Built().string(), Dir().string(), old, ops, error);
            } catch (const Killed&) {
              killed = true;
            }
            if (!killed && result == SwitchResult::kUndone) {
              EXPECT_FALSE(fs::exists(Journal()));
              EXPECT_EQ(Files(Dir()), OldSet(old));
            }
            if (!killed && result == SwitchResult::kLeft) {
              EXPECT_TRUE(fs::exists(Journal()));
            }
            if (!killed && result == SwitchResult::kDone) {
              EXPECT_EQ(Files(Dir()), NewSet());
            }
            // A sweep or a person removes the switch's folders before anyone recovers it.
            for (const std::string& name : ImportFolders()) {
              const bool is_backup = name.rfind(".zt-import-old-", 0) == 0;
              if ((lose & 1 && !is_backup) || (lose & 2 && is_backup)) fs::remove_all(Dir() / name);
            }

            // A reader opens one whole set, or none.
            const WholeSet set = FindWholeSet(Dir().string());
            if (set.kind == WholeSet::Kind::kInPlace) {
              const auto files = Files(Dir());
              EXPECT_TRUE(files == OldSet(old) || files == NewSet());
            } else if (set.kind == WholeSet::Kind::kAside) {
              const auto files = Files(Dir() / set.folder);
              EXPECT_TRUE(files == OldSet(old) || files == NewSet());
            } else {
              EXPECT_EQ(set.kind, WholeSet::Kind::kScattered) << set.error;
            }

            const auto before = Tree(Dir());
            const SwitchCheck check = RecoverLeftSwitch(Dir().string(), error);
            const auto files = Files(Dir());
            switch (check) {
              case SwitchCheck::kFinished:
                EXPECT_EQ(files, NewSet());
                EXPECT_TRUE(ImportFolders().empty());
                break;
              case SwitchCheck::kUndone:
                EXPECT_EQ(files, OldSet(old));
                EXPECT_TRUE(ImportFolders().empty());
                break;
              case SwitchCheck::kNone:
                EXPECT_TRUE(files == OldSet(old) || files == NewSet());
                break;
              case SwitchCheck::kStuck:
                // Only when both folders were taken away: nothing is touched then.
                EXPECT_EQ(lose, 3);
                EXPECT_EQ(Tree(Dir()), before);
                EXPECT_NE(error.find("nothing was touched"), std::string::npos) << error;
                break;
              default:
                ADD_FAILURE() << "recovery: " << error;
            }
            if (check != SwitchCheck::kStuck) {
              EXPECT_FALSE(fs::exists(Journal()));
            }
            // With its folders there, a switch always ends with one of its two sets.
            if (lose == 0) {
              EXPECT_NE(check, SwitchCheck::kStuck);
            }
          }
        }
      }
    }
  }
}

// A reader that finds a set whole aside finds its store there with it, or none when the set
// had none: never the other set's.
TEST_F(FileSwitch, AReaderFindsEachSetWithItsOwnStore) {
  for (const bool old_store : {true, false}) {
    for (const bool new_store : {true, false}) {
      const std::vector<std::string> old = old_store ? SixNames() : FiveNames();
      Lay(old, new_store);
      StepOps count;
      std::string error;
      ASSERT_EQ(SwitchFiles(Built().string(), Dir().string(), old, count, error),
                SwitchResult::kDone);
      for (int step = 1; step < count.calls; ++step) {
        SCOPED_TRACE(std::string("old ") + (old_store ? "with" : "without") + ", new " +
                     (new_store ? "with" : "without") + " a store, killed at " +
                     std::to_string(step));
        Lay(old, new_store);
        StepOps kill(step, StepOps::At::kKill);
        try {
          (void)SwitchFiles(Built().string(), Dir().string(), old, kill, error);
        } catch (const Killed&) {
        }
        const WholeSet set = FindWholeSet(Dir().string());
        ASSERT_NE(set.kind, WholeSet::Kind::kScattered) << set.error;
        const auto files = Files(set.kind == WholeSet::Kind::kAside ? Dir() / set.folder : Dir());
        EXPECT_TRUE(files == OldSet(old) || files == NewSet()) << files.size();
        EXPECT_EQ(files.count(std::string(kSpellingFileName)),
                  (files == NewSet() ? new_store : old_store) ? 1u : 0u);
      }
    }
  }
}

TEST_F(FileSwitch, ARecoveryStoppedAtAnyStepKeepsTheJournalAndTheNextOneFinishes) {
  for (const bool store : {false, true}) {
    const std::vector<std::string> old = store ? SixNames() : FiveNames();
    // The journal, then each old file aside and each new one in.
    const int renames = static_cast<int>(2 * old.size());
    for (int switch_step = 1; switch_step < renames + 2; switch_step += 2) {
      for (int lose_built = 0; lose_built < 2; ++lose_built) {  // forward, and back
        for (const StepOps::At at : {StepOps::At::kFail, StepOps::At::kKill}) {
          for (int step = 0;; ++step) {
            SCOPED_TRACE("switch killed at " + std::to_string(switch_step) + ", recovery step " +
                         std::to_string(step) + (lose_built ? ", built folder gone" : "") +
                         (store ? ", both sets with a store" : ""));
            Lay(old, store);
            std::string error;
            StepOps kill(switch_step, StepOps::At::kKill);
            EXPECT_THROW((void)SwitchFiles(Built().string(), Dir().string(), old, kill, error),
                         Killed);
            if (lose_built) fs::remove_all(Built());
            // Once every new file is in, the built folder no longer matters.
            const bool back = lose_built && switch_step <= renames;
            StepOps ops(step, at);
            SwitchCheck check = SwitchCheck::kNone;
            bool killed = false;
            try {
              check = RecoverLeftSwitch(Dir().string(), ops, error);
            } catch (const Killed&) {
              killed = true;
            }
            if (!killed && check != SwitchCheck::kFailed) {
              EXPECT_EQ(check, back ? SwitchCheck::kUndone : SwitchCheck::kFinished);
              break;  // the step is past the last call a recovery makes
            }
            // The journal goes last; until then the next recovery takes over.
            if (!killed) {
              EXPECT_NE(error.find("the journal stays"), std::string::npos) << error;
            }
            if (fs::exists(Journal())) {
              check = RecoverLeftSwitch(Dir().string(), error);
              EXPECT_EQ(check, back ? SwitchCheck::kUndone : SwitchCheck::kFinished) << error;
            }
            EXPECT_EQ(Files(Dir()), back ? OldSet(old) : NewSet());
            EXPECT_FALSE(fs::exists(Journal()));
          }
        }
      }
    }
  }
}

TEST_F(FileSwitch, NoSweepTouchesAFolderAJournalNamesOrAnythingNotOurs) {
  Lay(FiveNames());
  std::string error;
  StepOps kill(7, StepOps::At::kKill);
  EXPECT_THROW((void)SwitchFiles(Built().string(), Dir().string(), FiveNames(), kill, error),
               Killed);
  const auto folders = ImportFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(RemoveLeftImportFolders(Dir().string()), 0);
  EXPECT_EQ(ImportFolders(), folders);

  ASSERT_EQ(RecoverLeftSwitch(Dir().string(), error), SwitchCheck::kFinished) << error;
  // Beside the data folder: a folder of the user's that a link of our name points to, a
  // folder whose name is only like ours, and a killed import's own folder.
  const fs::path mine = tp_.dir() / "mine";
  fs::create_directories(mine);
  std::ofstream(mine / "letter.txt") << "keep";
  fs::create_directory_symlink(mine, Dir() / ".zt-import-Link00");
  fs::create_directories(Dir() / ".zt-import-my-photos");
  fs::create_directories(Dir() / ".zt-import-Dead00");
  std::ofstream(Dir() / (std::string(kSwitchJournal) + ".tmp123-0")) << "half";
  EXPECT_EQ(RemoveLeftImportFolders(Dir().string()), 1);
  EXPECT_EQ(Text(mine / "letter.txt"), "keep");
  EXPECT_TRUE(fs::is_symlink(Dir() / ".zt-import-Link00"));
  EXPECT_TRUE(fs::exists(Dir() / ".zt-import-my-photos"));
  EXPECT_FALSE(fs::exists(Dir() / ".zt-import-Dead00"));
  // The journal's half-written copy is the next writer's to remove.
  EXPECT_EQ(RecoverLeftSwitch(Dir().string(), error), SwitchCheck::kNone);
  EXPECT_FALSE(fs::exists(Dir() / (std::string(kSwitchJournal) + ".tmp123-0")));
  EXPECT_EQ(Files(Dir()), NewSet());
}

TEST_F(FileSwitch, ASwitchHeldByAnotherProgramIsWaitedForAndReadersShareTheLock) {
  {
    FolderLock reader(tp_.dir().string(), 0, LockMode::kShared);
    FolderLock another(tp_.dir().string(), 0, LockMode::kShared);
    EXPECT_TRUE(reader.held() && another.held());
    FolderLock writer(tp_.dir().string(), 50);
    EXPECT_FALSE(writer.held());
  }
  FolderLock writer(tp_.dir().string(), 0);
  ASSERT_TRUE(writer.held());
  FolderLock reader(tp_.dir().string(), 50, LockMode::kShared);
  EXPECT_FALSE(reader.held());
  std::string error;
  EXPECT_EQ(CheckLeftSwitch(tp_.dir().string(), 50, error), SwitchCheck::kBusy);
}

TEST_F(FileSwitch, AWaitingSwitchStopsNewReadersUntilItHasHadItsTurn) {
  const std::string dir = tp_.dir().string();
  const fs::path pending = tp_.dir() / kPendingLock;
  auto reading = std::make_unique<DataFolderLock>(dir, 0, LockMode::kShared);
  ASSERT_TRUE(reading->held());
  std::atomic<bool> switched = false;
  std::thread writer([&] {
    const DataFolderLock lock(dir, 30000, LockMode::kExclusive);
    switched = lock.held();
  });
  for (int i = 0; i < 3000 && !fs::exists(pending); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(pending));
  // A reader that comes now waits behind the switch, though only a reader holds the folder.
  EXPECT_FALSE(DataFolderLock(dir, 0, LockMode::kShared).held());
  reading.reset();
  writer.join();
  EXPECT_TRUE(switched);
  EXPECT_FALSE(fs::exists(pending));  // the writer took it away again
  EXPECT_TRUE(DataFolderLock(dir, 0, LockMode::kShared).held());
}

// Journals that are not ours, in a home folder with the user's own files beside the data
// folder: nothing anywhere changes, readers and writers refuse with the way out, and the way
// out sets the journal aside.
TEST_F(FileSwitch, AJournalThatIsNotOursTouchesNothing) {
  const fs::path home = tp_.dir() / "home";
  const std::string head = "zt-import switch 1\n";
  const std::string ours = "built .zt-import-aaaaaa\nbackup .zt-import-old-bbbbbb\n";
  struct Case {
    const char* what;
    std::string text;  // the journal's text, when it is a file
    std::function<void(const fs::path& journal)> make = nullptr;
  };
  const std::vector<Case> cases = {
      {"old names a user folder", head + ours + "old Documents\nold .ssh\n"},
      {"old names the word table", head + ours + "old LANGUAGE.ZTG\n"},
      {"old is a path", head + ours + "old ../Documents\n"},
      {"built is a database file", head + "built ZTMARR.DT5\nbackup .zt-import-old-bbbbbb\n"},
      {"built is a user folder", head + "built photos\nbackup .zt-import-old-bbbbbb\n"},
      {"built is a path", head + "built ../../etc\nbackup .zt-import-old-bbbbbb\n"},
      {"backup is absolute", head + "built .zt-import-aaaaaa\nbackup /tmp\n"},
      {"a line not ours", head + ours + "delete everything\n"},
      {"built twice", head + ours + "built .zt-import-cccccc\n"},
      {"no backup", head + "built .zt-import-aaaaaa\n"},
      {"not whole", head + ours + "old ZTPERSON.DT5"},
      {"garbage", std::string("\x7f"
                              "ELF\x01\x02\0\0 zt",
                              11)},  // NULs inside
      {"empty", ""},
      {"too large", head + ours + std::string(5000, '\n')},
      {"built is a link to a sibling folder", head + ours + "old ZTPERSON.DT5\n",
       [&](const fs::path&) {
         fs::create_directory_symlink("../sibling", home / "family" / ".zt-import-aaaaaa");
       }},
      {"backup is a link to a sibling folder", head + ours + "old ZTPERSON.DT5\n",
       [&](const fs::path&) {
         fs::create_directory_symlink("../sibling", home / "family" / ".zt-import-old-bbbbbb");
       }},
      {"a link to a journal", "",
       [&](const fs::path& j) {
         std::ofstream(home / "sibling" / "journal") << head << ours;
         fs::create_symlink("../sibling/journal", j);
       }},
      {"a dangling link", "", [&](const fs::path& j) { fs::create_symlink("../gone", j); }},
      {"a link to /dev/zero", "", [&](const fs::path& j) { fs::create_symlink("/dev/zero", j); }},
      {"a pipe", "", [&](const fs::path& j) { ASSERT_EQ(::mkfifo(j.c_str(), 0600), 0); }},
      {"a folder", "", [&](const fs::path& j) { fs::create_directories(j / "inside"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    const fs::path family = home / "family";
    fs::create_directories(home / "Documents" / "thesis");
    fs::create_directories(home / ".ssh");
    fs::create_directories(home / "sibling");
    fs::create_directories(home / "photos");
    fs::create_directories(family / "Documents");
    std::ofstream(home / "Documents" / "thesis" / "ch1.txt") << "ch1";
    std::ofstream(home / ".ssh" / "id_ed25519") << "KEY";
    std::ofstream(home / "sibling" / "notes.txt") << "notes";
    std::ofstream(family / "Documents" / "inside.txt") << "inside";
    std::ofstream(family / "LANGUAGE.ZTG") << "words";
    for (const std::string& n : FiveNames()) std::ofstream(family / n) << "the family " << n;
    const fs::path journal = family / kSwitchJournal;
    if (c.make) c.make(journal);
    if (!c.make || !c.text.empty()) {
      if (!fs::exists(fs::symlink_status(journal))) std::ofstream(journal) << c.text;
    }
    const auto before = Tree(home);

    const WholeSet set = FindWholeSet(family.string());
    EXPECT_EQ(set.kind, WholeSet::Kind::kDamaged);
    EXPECT_NE(set.error.find(journal.string() + " is damaged"), std::string::npos) << set.error;
    std::string error;
    EXPECT_EQ(RecoverLeftSwitch(family.string(), error), SwitchCheck::kDamaged);
    EXPECT_NE(error.find("zt-setup " + family.string() + " --recover"), std::string::npos) << error;
    EXPECT_EQ(RemoveLeftImportFolders(family.string()), 0);
    EXPECT_EQ(Tree(home), before);

    std::string moved_to;
    ASSERT_TRUE(SetDamagedJournalAside(family.string(), moved_to, error)) << error;
    EXPECT_EQ(moved_to, journal.string() + ".damaged");
    EXPECT_EQ(FindWholeSet(family.string()).kind, WholeSet::Kind::kInPlace);
    auto after = Tree(home);
    const std::string rel = journal.lexically_relative(home).string();
    ASSERT_TRUE(before.count(rel)) << rel;
    EXPECT_EQ(after[rel + ".damaged"], before.at(rel));
    after.erase(rel + ".damaged");
    for (auto it = after.begin(); it != after.end();) {  // what was below a journal folder
      it = it->first.rfind(rel + ".damaged/", 0) == 0 ? after.erase(it) : std::next(it);
    }
    auto expected = before;
    for (auto it = expected.begin(); it != expected.end();) {
      it = it->first.rfind(rel, 0) == 0 ? expected.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, expected);
  }
}

}  // namespace
}  // namespace zt::database
