// Real GEDCOM files written by other programs, imported whole and read back: no name gains a
// "?" its GEDCOM name did not hold. The outside files are read where the test data lies beside
// the checkout; the test is skipped where they are not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "fileutil/word_table.h"
#include "gedcom/import.h"
#include "platform/testing/test_platform.h"
#include "platform/text.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// The first NAME value of each INDI record, in file order.
std::vector<std::string> GedcomNames(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> names;
  std::string line;
  bool in_person = false, named = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("0 ", 0) == 0) {
      in_person = line.size() > 5 && line.compare(line.size() - 5, 5, " INDI") == 0;
      named = false;
      if (in_person) names.emplace_back();
    } else if (in_person && !named && line.rfind("1 NAME ", 0) == 0) {
      names.back() = line.substr(7);
      named = true;
    }
  }
  return names;
}

TEST(ImportRealFiles, TheGrampsExampleGainsNoQuestionMark) {
  const fs::path file = fs::path(ZT_OUTSIDE_TESTDATA) / "gramps-example.ged";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  platform::TestPlatform tp;
  gedcom::ImportRequest request;
  request.gedcom_path = file.string();
  request.data_dir = (tp.dir() / "DB").string();
  const gedcom::ImportResult r = gedcom::ImportGedcom(request);
  ASSERT_EQ(r.status, gedcom::ImportStatus::kOk) << r.message;
  EXPECT_EQ(r.counts.unknown_signs, 0);
  EXPECT_GT(r.counts.names.transliterated, 200);

  const std::vector<std::string> gedcom = GedcomNames(file);
  ASSERT_EQ(static_cast<std::int64_t>(gedcom.size()), r.counts.people);
  WordTable words{std::vector<std::string>(70, "")};
  database::Database db({tp.screen, tp.keyboard, tp.clock, tp.platform().dos, *tp.records}, words);
  db.DataPath = "DB\\";
  db.OpenDatabase();
  int gained = 0;
  for (std::size_t i = 0; i < gedcom.size(); ++i) {
    db.XCODE = static_cast<std::int32_t>(i + 1);
    db.ReadPerson();
    ASSERT_EQ(db.STAT, 0);
    const std::string stored = TrimRight(db.PersonRecord.Get(database::Person::name));
    if (stored.find('?') != std::string::npos && gedcom[i].find('?') == std::string::npos) {
      ADD_FAILURE() << gedcom[i] << " stored as " << gedcom::QuoteCp437(stored, 100);
      ++gained;
    }
  }
  EXPECT_EQ(gained, 0);
}

}  // namespace
}  // namespace zt
