// What the database benchmarks run on: the record manager over one host folder, and the
// other platform services as inert stand-ins (nothing is typed, shown or printed).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/file_switch.h"
#include "fileutil/word_table.h"
#include "platform/batch_platform.h"
#include "platform/folder_dos.h"
#include "platform/platform.h"
#include "platform/record_manager/engine.h"

namespace zt::bench {

struct BenchMachine {
  explicit BenchMachine(const std::filesystem::path& dir) : dos(dir), engine(dos) {
    std::filesystem::create_directories(dir);
  }
  // Deletes the five database files of the folder, so that a half-built one is built again.
  static void RemoveDatabase(const std::filesystem::path& dir) {
    for (const database::FileLayout& f : database::kFileLayouts) {
      std::filesystem::remove(dir / f.file_name);
    }
  }

  // True when the folder holds a person file whose highest code is count: built and whole.
  bool HoldsPersons(const std::filesystem::path& dir, int count) {
    if (!std::filesystem::exists(dir / "ZTPERSON.DT5")) return false;
    database::Database probe(Services(), words);
    probe.OpenDatabase();
    probe.ReadLastPerson();
    probe.CloseDatabase();
    return probe.XCODE == count;
  }

  // What the database module reaches: this machine's inert screen, keyboard and clock.
  database::Database::Services Services() {
    return {services.screen, services.keyboard, services.clock, dos, engine};
  }

  platform::FolderDos dos;
  platform::RecordEngine engine;
  // A question is answered with Enter, as a person in a hurry would.
  platform::BatchServices services{[] { return std::optional(platform::Key::Char(13)); }};
  platform::NoPrinters printers;
  platform::Platform platform = services.With(dos, printers, engine);
  WordTable words{std::vector<std::string>(70, "w")};
};

// Held while a benchmark looks for the database it keeps in the temporary folder and builds
// it when missing, so that two runs started together neither build it at once nor read it
// half built.
inline database::FolderLock HoldWhileBuilding(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  constexpr int kBuildWaitMs = 30 * 60 * 1000;  // building takes minutes at most
  return database::FolderLock(dir.string(), kBuildWaitMs);
}

// A capitalised word of n random letters.
inline std::string Letters(std::mt19937& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + rng() % 26));
  s[0] = static_cast<char>(s[0] - 32);
  return s;
}

}  // namespace zt::bench
