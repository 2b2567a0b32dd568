// Fuzz target for the whole import: any bytes as a GEDCOM file, imported into a fresh folder,
// then the five files read back through the record manager as the chart program reads them.
// An import either refuses the file with a reason or gives a database whose every person reads
// back, whose links name records that exist, whose texts are printable CP437, and in which no
// person is their own ancestor, so that every walk up the parents ends. Built with
// -DZT_FUZZ_REPLAY it replays seeds and given files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "fileutil/word_table.h"
#include "gedcom/import.h"
#include "platform/platform.h"
#include "platform/testing/test_platform.h"

namespace {

using namespace zt;
using database::Marriage;
using database::Person;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "import: %s\n", what);
    std::abort();
  }
}

bool Printable(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool CodeIn(std::int32_t code, std::int64_t count) {
  return code >= 0 && code <= count;
}

// True when following parents from some person comes back to them: a depth-first search over
// person -> parents' marriage -> husband and wife, with the persons on the current path marked.
bool SomeoneIsTheirOwnAncestor(const std::vector<std::int32_t>& parents_of,
                               const std::vector<std::pair<std::int32_t, std::int32_t>>& spouses) {
  enum : unsigned char { kNew, kOnPath, kDone };
  std::vector<unsigned char> state(parents_of.size(), kNew);
  auto parents = [&](std::int32_t person) {
    const std::int32_t m = parents_of[static_cast<std::size_t>(person)];
    return m > 0 ? spouses[static_cast<std::size_t>(m)] : std::pair<std::int32_t, std::int32_t>{};
  };
  for (std::size_t start = 1; start < parents_of.size(); ++start) {
    if (state[start] != kNew) continue;
    // Each frame: a person and how many of their two parents were looked at.
    std::vector<std::pair<std::int32_t, int>> path = {{static_cast<std::int32_t>(start), 0}};
    state[start] = kOnPath;
    while (!path.empty()) {
      auto& [person, looked] = path.back();
      if (looked == 2) {
        state[static_cast<std::size_t>(person)] = kDone;
        path.pop_back();
        continue;
      }
      const auto [husband, wife] = parents(person);
      const std::int32_t parent = looked++ == 0 ? husband : wife;
      if (parent <= 0) continue;
      unsigned char& s = state[static_cast<std::size_t>(parent)];
      if (s == kOnPath) return true;
      if (s == kNew) {
        s = kOnPath;
        path.push_back({parent, 0});
      }
    }
  }
  return false;
}

// Reads every person and marriage of the imported folder back and checks them.
void ReadBack(platform::TestPlatform& machine, const gedcom::ImportCounts& counts) {
  WordTable words{std::vector<std::string>(70, "")};
  database::Database db(
      {machine.screen, machine.keyboard, machine.clock, machine.platform().dos, *machine.records},
      words);
  db.DataPath = "DB\\";
  db.ReadOnly = true;
  try {
    db.OpenDatabase();
  } catch (const platform::ProgramEnd&) {
    Check(false, "the imported database does not open");
  }
  db.ReadLastPerson();
  Check(db.XCODE == counts.people, "the last person is not the count");
  std::vector<std::int32_t> parents_of(static_cast<std::size_t>(counts.people) + 1, 0);
  std::vector<std::pair<std::int32_t, std::int32_t>> spouses(
      static_cast<std::size_t>(counts.families) + 1);
  for (std::int32_t code = 1; code <= counts.people; ++code) {
    db.XCODE = code;
    db.ReadPerson();
    Check(db.STAT == 0, "a counted person does not read back");
    const Person& p = db.PersonRecord;
    Check(p.Code(Person::code) == code, "a person under another code");
    Check(Printable(p.Get(Person::name)) && Printable(p.Get(Person::birthDate)) &&
              Printable(p.Get(Person::deathDate)) && Printable(p.Get(Person::reference)),
          "a control byte in a person's text");
    Check(CodeIn(p.Code(Person::parentsMarriage), counts.families),
          "parents' marriage beyond the families");
    parents_of[static_cast<std::size_t>(code)] = p.Code(Person::parentsMarriage);
    for (std::size_t i = 0; i < Person::placeCodes.count; ++i) {
      Check(CodeIn(p.Code(Person::placeCodes, i), counts.places), "a place beyond the places");
    }
  }
  for (std::int32_t code = 1; code <= counts.families; ++code) {
    db.XCODE = code;
    db.ReadMarriage();
    Check(db.STAT == 0, "a counted marriage does not read back");
    const Marriage& m = db.MarriageRecord;
    Check(CodeIn(m.Code(Marriage::husbandCode), counts.people) &&
              CodeIn(m.Code(Marriage::wifeCode), counts.people),
          "a spouse beyond the people");
    spouses[static_cast<std::size_t>(code)] = {m.Code(Marriage::husbandCode),
                                               m.Code(Marriage::wifeCode)};
  }
  db.CloseDatabase();
  Check(!SomeoneIsTheirOwnAncestor(parents_of, spouses), "a person is their own ancestor");
}

void Run(std::string_view bytes) {
  platform::TestPlatform machine;
  machine.WriteFile("in.ged", bytes);
  gedcom::ImportRequest request;
  request.gedcom_path = (machine.dir() / "in.ged").string();
  request.data_dir = (machine.dir() / "DB").string();
  const gedcom::ImportResult result = gedcom::ImportGedcom(request);
  switch (result.status) {
    case gedcom::ImportStatus::kOk:
      Check(result.message.empty(), "success with a failure message");
      ReadBack(machine, result.counts);
      return;
    case gedcom::ImportStatus::kNotGedcom:
      Check(!result.message.empty(), "a refusal without a reason");
      return;
    default:
      Check(false, "a fresh folder and a readable file failed otherwise");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

#ifdef ZT_FUZZ_REPLAY
#include "replay.h"

int main(int argc, char** argv) {
  const std::vector<std::string> seeds = {
      "",
      "garbage\n",
      "0 HEAD\n1 CHAR ANSEL\n0 TRLR\n",  // a database with nobody in it
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Jos\xC3\xA9 /M\xC3\xBCller/\n1 BIRT\n"
      "2 DATE 12 MAR 1850\n2 PLAC Bremen, Germany\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME Anna /Roth/\n"
      "1 FAMS @F1@\n0 @F1@ FAM\n1 WIFE @I2@\n1 CHIL @I1@\n1 MARR\n2 PLAC Bremen\n0 TRLR\n",
      // Its own ancestor, a pointer to nothing, a family that names a family.
      "0 HEAD\n0 @I1@ INDI\n1 FAMC @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I1@\n1 WIFE @X9@\n"
      "0 @F2@ FAM\n1 HUSB @F1@\n0 TRLR\n",
      // A loop over three generations and two families, and a child who is their own parent.
      "0 @I1@ INDI\n1 FAMC @F1@\n0 @I2@ INDI\n1 FAMC @F2@\n0 @I3@ INDI\n1 FAMC @F3@\n"
      "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n0 @F2@ FAM\n1 WIFE @I3@\n1 CHIL @I2@\n"
      "0 @F3@ FAM\n1 HUSB @I1@\n1 WIFE @I4@\n1 CHIL @I3@\n0 @I4@ INDI\n1 FAMC @F4@\n"
      "0 @F4@ FAM\n1 HUSB @I4@\n1 CHIL @I4@\n0 TRLR\n",
      "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Jos\xE2"
      "e /M\xE8uller/\n1 DEAT\n2 DATE BET 1900 AND 1910\n0 @S1@ SOUR\n1 TITL Parish book\n"
      "0 TRLR\n",
      "0 @I1@ INDI\n1 NAME /" + std::string(300, 'a') + "/\n2 CONC more\n0 @I1@ INDI\n",
  };
  return zt::fuzz::Replay(argc, argv, seeds, "import", [](std::string_view s) { Run(s); });
}
#endif
