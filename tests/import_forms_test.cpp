// GEDCOM as genealogy programs really write it: dates, names, places, character sets,
// sources and addresses, each a line or two as a program writes them, imported and read back
// as the database holds them and as the chart reads them; and the report that tells of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chart/chart_layout.h"
#include "database/database.h"
#include "database/forgiving_search.h"
#include "fileutil/word_table.h"
#include "gedcom/import.h"
#include "gedcom/name_rule.h"
#include "platform/cp437.h"
#include "platform/record_manager/status.h"
#include "platform/testing/test_platform.h"
#include "platform/text.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using database::Person;

int ChartYear(const std::string& stored) {
  return WholeNumber(chart::YearText(stored));
}

class ImportForms : public ::testing::Test {
 protected:
  platform::TestPlatform tp_;
  WordTable words_{std::vector<std::string>(70, "")};
  std::unique_ptr<database::Database> db_;

  gedcom::ImportResult Run(std::string_view ged, std::size_t cap = 200) {
    db_.reset();
    tp_.WriteFile("in.ged", ged);
    gedcom::ImportRequest r;
    r.gedcom_path = (tp_.dir() / "in.ged").string();
    r.data_dir = (tp_.dir() / "DB").string();
    r.replace = true;
    r.report_cap = cap;
    r.write_report_file = true;
    gedcom::ImportResult result = gedcom::ImportGedcom(r);
    EXPECT_EQ(result.status, gedcom::ImportStatus::kOk) << result.message;
    return result;
  }

  database::Database& Db() {
    if (!db_) {
      db_ = std::make_unique<database::Database>(
          database::Database::Services{tp_.screen, tp_.keyboard, tp_.clock, tp_.platform().dos,
                                       *tp_.records},
          words_);
      db_->DataPath = "DB\\";
      db_->OpenDatabase();
    }
    return *db_;
  }

  const Person& ReadPerson(std::int32_t code) {
    Db().XCODE = code;
    Db().ReadPerson();
    EXPECT_EQ(Db().STAT, 0) << "person " << code;
    return Db().PersonRecord;
  }
  std::string Field(std::int32_t code, database::TextField field) {
    return TrimRight(ReadPerson(code).Get(field));
  }

  // A record of the location, source or mail file by its code, its text without trailing
  // blanks.
  template <typename Record>
  std::string ByCode(database::DatabaseFile& file, Record& record, std::int32_t code,
                     database::TextField field) {
    file.key = EncodeCode(code);
    file.length = static_cast<std::int16_t>(Record::kLength);
    Db().Call(platform::record_op::kGetEqual, file, record.Span(), 0);
    EXPECT_EQ(Db().STAT, 0) << "code " << code;
    return TrimRight(record.Get(field));
  }
  std::string Location(std::int32_t code) {
    return ByCode(Db().LocationFile, Db().LocationRecord, code, database::Location::placeName);
  }
  std::string SourceText(std::int32_t code) {
    return ByCode(Db().SourceFile, Db().SourceRecord, code, database::Source::sourceText);
  }
  std::vector<std::string> Address(std::int32_t code) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 6; ++i) {
      std::string l = ByCode(Db().MailFile, Db().MailRecord, code, database::Mail::AddressLine(i));
      if (!l.empty()) lines.push_back(l);
    }
    return lines;
  }

  static bool ReportHas(const gedcom::ImportResult& r, gedcom::ReportKind kind,
                        std::string_view text) {
    return std::any_of(r.report.lines().begin(), r.report.lines().end(), [&](const auto& l) {
      return l.kind == kind && l.text.find(text) != std::string::npos;
    });
  }
};

// Each case one person: the lines after its NAME, the date field they fill, the text stored,
// the year the chart reads from it, and what the report says of it (every reading that is not
// the file's own words is told).
TEST_F(ImportForms, DatesAsProgramsWriteThem) {
  using gedcom::ReportKind;
  struct Case {
    const char* lines;
    bool death;
    const char* stored;
    int year;
    ReportKind kind;
    const char* report;  // "" when the date is read as written
  } cases[] = {
      {"1 BIRT\n2 DATE BET OCT 1671 AND 74", false, "bet 1671-1674", 1674, ReportKind::kRepaired,
       "read as \"bet 1671-1674\""},
      {"1 BIRT\n2 DATE FROM 1671 TO 74", false, "from 1671-1674", 1674, ReportKind::kRepaired,
       "read as \"from 1671-1674\""},
      {"1 BIRT\n2 DATE 1763/65", false, "1763/1765", 1765, ReportKind::kRepaired,
       "second year completed"},
      {"1 BIRT\n2 DATE 1647/16", false, "1647", 1647, ReportKind::kRepaired,
       "dual year malformed; its first year kept"},
      {"1 BIRT\n2 DATE FEB 1750/51", false, "FEB 1750/1751", 1751, ReportKind::kRepaired, ""},
      {"1 BIRT\n2 DATE 12 FEB 1750/51", false, "12 FEB 1751", 1751, ReportKind::kShortened,
       "date \"12 FEB 1750/51\" to \"12 FEB 1751\""},
      {"1 BIRT\n2 DATE 11st", false, "", 0, ReportKind::kRepaired, "\"11st\" has no year"},
      {"1 BIRT\n2 DATE 18th century", false, "est 1750", 1750, ReportKind::kRepaired,
       "(a century) read as \"est 1750\""},
      {"1 BIRT\n2 DATE 10+", false, "", 0, ReportKind::kRepaired, "\"10+\" is no year"},
      {"1 BIRT\n2 DATE 1850+", false, "aft 1850", 1850, ReportKind::kRepaired,
       "read as \"aft 1850\""},
      {"1 BIRT\n2 DATE c. 250", false, "abt 250", 250, ReportKind::kRepaired,
       "read as \"abt 250\""},
      {"1 DEAT\n2 DATE soon bef. 4 March 1304", true, "bef 4 MAR 1304", 1304, ReportKind::kRepaired,
       "read as \"bef 4 MAR 1304\""},
      {"1 BIRT\n2 DATE 30 Apr 782 - 783", false, "bet 782- 783", 783, ReportKind::kRepaired,
       "read as \"bet 782- 783\""},
      {"1 BIRT\n2 DATE between 1014 &1020", false, "bet 1014-1020", 1020, ReportKind::kRepaired,
       "read as \"bet 1014-1020\""},
      {"1 BIRT\n2 DATE WFT Est. 1713-1742", false, "est 1713-1742", 1742, ReportKind::kRepaired,
       "read as \"est 1713-1742\""},
      {"1 BIRT\n2 DATE Jan-Mar 1850", false, "JAN-MAR 1850", 1850, ReportKind::kRepaired,
       "read as \"JAN-MAR 1850\""},
      {"1 BIRT\n2 DATE 11th March 1850", false, "11 MAR 1850", 1850, ReportKind::kRepaired,
       "read as \"11 MAR 1850\""},
      {"1 DEAT Y", true, "dead", 0, ReportKind::kRepaired, "death without a year"},
      {"1 DEAT\n2 DATE DEAD", true, "dead", 0, ReportKind::kRepaired, "death without a year"},
      {"1 BURI\n2 PLAC Leeds", true, "dead", 0, ReportKind::kRepaired, "death without a year"},
  };
  std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    ged += "0 @I" + std::to_string(n) + "@ INDI\n1 NAME Ann /Case" + std::to_string(n) + "/\n" +
           c.lines + "\n";
  }
  const gedcom::ImportResult r = Run(ged + "0 TRLR\n");
  n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string stored = Field(++n, c.death ? Person::deathDate : Person::birthDate);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(ChartYear(stored), c.year);
    if (*c.report) {
      EXPECT_TRUE(ReportHas(r, c.kind, c.report));
    }
  }
  // Only the forms that were not as the file wrote them were told.
  EXPECT_EQ(r.report.total(), n - 1);
}

// A person whose death is recorded without its year is not living, wherever the chart decides
// that: no arrow to this year, no stretching of the scale to it.
TEST_F(ImportForms, ADeathWithoutAYearIsNoLife) {
  Run("0 HEAD\n1 CHAR UTF-8\n"
      "0 @I1@ INDI\n1 NAME Tom /Dead/\n1 BIRT\n2 DATE 1950\n1 DEAT Y\n"
      "0 @I2@ INDI\n1 NAME Tim /Alive/\n1 BIRT\n2 DATE 1950\n0 TRLR\n");
  const std::string dead = Field(1, Person::deathDate), alive = Field(2, Person::deathDate);
  EXPECT_FALSE(chart::RunsOn(1950, chart::YearText(dead), 2026)) << dead;
  EXPECT_TRUE(chart::RunsOn(1950, chart::YearText(alive), 2026)) << alive;
}

// A long name keeps its whole surname and is found by it; brackets written in a name are no
// surname marks.
TEST_F(ImportForms, NamesAreFoundByTheirSurname) {
  struct Case {
    const char* name_line;
    const char* stored;
    const char* search;  // a person search by the surname as written: it finds the person
  } cases[] = {
      {"1 NAME Charlotte-Élisabeth /VON DER PFALZ-SIMMERN/", "Charlotte VON DER PFALZ-SIMMERN",
       "? von der pfalz-simmern"},
      {"1 NAME John [Jack] /Smith/", "John (Jack) Smith", "? smith"},
      {"1 NAME Maria Anna Theresia Walburga /von Hohenzollern-Sigmaringen/",
       "Maria Anna von Hohenzollern-Sigmaringen", "? von hohenzollern-sigmaringen"},
      {"1 NAME Bartholomew /Featherstonehaugh-Cholmondeley/ Jr.",
       "B. Featherstonehaugh-Cholmondeley", "? featherstonehaugh-cholmondeley"},
  };
  std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
  int n = 0;
  for (const auto& c : cases) {
    ged += "0 @I" + std::to_string(++n) + "@ INDI\n" + c.name_line + "\n";
  }
  const gedcom::ImportResult r = Run(ged + "0 TRLR\n");
  database::ForgivingSearch search(tp_.screen, tp_.clock, Db(), gedcom::DefaultNameKeyRule());
  n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name_line);
    const std::int32_t code = ++n;
    EXPECT_EQ(Cp437ToUtf8(Field(code, Person::name)), c.stored);
    const database::FoundPeople found = search.Find(c.search);
    EXPECT_NE(std::find(found.codes.begin(), found.codes.end(), code), found.codes.end())
        << c.search;
  }
  EXPECT_TRUE(ReportHas(r, gedcom::ReportKind::kRepaired, "brackets in the name"));
  EXPECT_TRUE(
      ReportHas(r, gedcom::ReportKind::kShortened, "name to \"Charlotte VON DER PFALZ-SIMMERN\""));
}

// One location for each distinct PLAC text, shortened at its parts, empty parts left out; two
// texts that would shorten alike stay two.
TEST_F(ImportForms, EveryDistinctPlaceIsALocation) {
  struct Case {
    const char* plac;
    const char* stored;
  } cases[] = {
      {"Paris 01,75101,Paris,Île-de-France,FRANCE,", "Paris 01, 75101, Paris, Ile-de-France"},
      {"Paris 02,75102,Paris,Île-de-France,FRANCE,", "Paris 02, 75102, Paris, Ile-de-France"},
      {"Paris 03,75103,Paris,Île-de-France,FRANCE,", "Paris 03, 75103, Paris, Ile-de-France"},
      {"Gloucester House,Piccadilly,London,England", "Gloucester House, Piccadilly, London"},
      {"Gloucester,Gloucestershire,England", "Gloucester, Gloucestershire, England"},
      {"Newark Castle,Newark,Nottinghamshire,England", "Newark Castle, Newark, Nottinghamshire"},
      {"Newark,Nottinghamshire,England", "Newark, Nottinghamshire, England"},
      {", , VA", "VA"},
      {"Meaux,Seine-et-Marne,", "Meaux, Seine-et-Marne"},
      {"St Mary's Church, Springfield, Sangamon County, Illinois, USA",
       "St Mary's Church, Springfield"},
      {"St Mary's Church, Springfield, Hampden County, Massachusetts, USA",
       "St Mary's Church, Springfield, Hampden"},
  };
  std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
  int n = 0;
  for (const auto& c : cases) {
    ged += "0 @I" + std::to_string(++n) + "@ INDI\n1 NAME Ann /Place/\n1 BIRT\n2 PLAC " + c.plac +
           "\n";
  }
  // The first text again, in other letter case: the same location.
  ged += "0 @I" + std::to_string(++n) + "@ INDI\n1 NAME Ann /Again/\n1 BIRT\n2 PLAC " +
         "PARIS 01, 75101 , PARIS,ILE-DE-FRANCE,FRANCE\n";
  const gedcom::ImportResult r = Run(ged + "0 TRLR\n");
  EXPECT_EQ(r.counts.places, static_cast<std::int64_t>(std::size(cases)));
  std::set<std::int32_t> codes;
  n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plac);
    const std::int32_t code = ReadPerson(++n).Code(Person::placeCodes, 0);
    EXPECT_TRUE(codes.insert(code).second) << "location " << code << " twice";
    EXPECT_EQ(Cp437ToUtf8(Location(code)), c.stored);
  }
  EXPECT_EQ(ReadPerson(n + 1).Code(Person::placeCodes, 0),
            ReadPerson(1).Code(Person::placeCodes, 0));
  EXPECT_EQ(r.counts.places_shortened, 7);
  std::ostringstream counts;
  gedcom::PrintImportReport(r, counts, false);
  EXPECT_NE(counts.str().find("places shortened to 40 characters: 7\n"), std::string::npos)
      << counts.str();
  EXPECT_TRUE(ReportHas(r, gedcom::ReportKind::kShortened,
                        "place \"Gloucester House, Piccadilly, London, England\" to \"Gloucester "
                        "House, Piccadilly, London\""));
  // The whole text is kept beside the record for the pictures.
  const std::int32_t gloucester = ReadPerson(4).Code(Person::placeCodes, 0);
  EXPECT_EQ(Db().Spelling.PlaceNameText(gloucester, Location(gloucester)),
            "Gloucester House, Piccadilly, London, England");
}

// Every CHAR value seen in the wild, with a name of accented letters written in that set.
TEST_F(ImportForms, EveryCharacterSetOfTheWild) {
  auto utf16 = [](std::string_view latin1, bool bom) {
    std::string out = bom ? "\xFF\xFE" : "";
    for (char c : latin1) out += std::string{c, '\0'};
    return out;
  };
  // "René Müller", born in Köln, in each set's bytes.
  const std::string cp1252 = "1 NAME Ren\xE9 /M\xFCller/\r\n1 BIRT\r\n2 PLAC K\xF6ln\r\n";
  struct Case {
    const char* char_value;
    std::string body;  // the person's lines
    bool utf16;        // the whole file in UTF-16, lines ended by CR alone
  } cases[] = {
      {"ANSI", cp1252, false},
      {"IBM WINDOWS", cp1252, false},
      {"ASCII", cp1252, false},  // high bytes in an ASCII file are read as code page 1252
      {"IBMPC", "1 NAME Ren\x82 /M\x81ller/\r\n1 BIRT\r\n2 PLAC K\x94ln\r\n", false},
      {"MACINTOSH", "1 NAME Ren\x8E /M\x9Fller/\r1 BIRT\r2 PLAC K\x9Aln\r", false},
      {"ANSEL",
       "1 NAME Ren\xE2"
       "e /M\xE8uller/\r\n1 BIRT\r\n2 PLAC K\xE8oln\r\n",
       false},
      {"UTF-8", "1 NAME Ren\xC3\xA9 /M\xC3\xBCller/\r\n1 BIRT\r\n2 PLAC K\xC3\xB6ln\r\n", false},
      {"UNICODE", "1 NAME Ren\xE9 /M\xFCller/\r1 BIRT\r2 PLAC K\xF6ln\r", true},
      {"UTF-16", "1 NAME Ren\xE9 /M\xFCller/\r1 BIRT\r2 PLAC K\xF6ln\r", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.char_value);
    const std::string eol = c.utf16 ? "\r" : "\r\n";
    std::string file = "0 HEAD" + eol + "1 CHAR " + c.char_value + eol + "0 @I1@ INDI" + eol +
                       c.body + "0 TRLR" + eol;
    if (c.utf16) file = utf16(file, true);
    const gedcom::ImportResult r = Run(file);
    EXPECT_EQ(Cp437ToUtf8(Field(1, Person::name)), "René Müller");
    EXPECT_EQ(Cp437ToUtf8(Location(ReadPerson(1).Code(Person::placeCodes, 0))), "Köln");
    if (std::string_view(c.char_value) != "ASCII") {
      EXPECT_EQ(r.counts.invalid_bytes, 0);
    }
  }
}

// Sources and addresses: a title given as a pointer or in NAME, an address's text with its
// parts, a CONC that goes on after the blank its line ended in.
TEST_F(ImportForms, SourcesAndAddressesAsWritten) {
  const gedcom::ImportResult r =
      Run("0 HEAD\n1 CHAR UTF-8\n"
          "0 @I1@ INDI\n1 NAME Ann /Addr/\n1 ADDR 12 High Street\n2 CONT Flat 3\n2 CITY Leeds\n"
          "2 POST LS1 4AB\n2 CTRY England\n"
          "0 @I2@ INDI\n1 NAME Bob /Addr/\n1 ADDR 1 Main Street\n2 CONT Leeds LS2 9JT\n"
          "2 CITY Leeds\n2 POST LS2 9JT\n"
          "0 @S1@ SOUR\n1 TITL @R1@\n1 AUTH Parish clerk\n"
          "0 @S2@ SOUR\n1 NAME Census of 1881\n"
          "0 @S3@ SOUR\n1 TITL Register of burials. Date: \n2 CONC 2009; copied\n"
          "0 @S4@ SOUR\n1 TITL @R9@\n1 ABBR Old register\n"
          "0 @R1@ REPO\n1 NAME Parish register of St Mary\n"
          "0 TRLR\n");
  EXPECT_EQ(SourceText(1), "Parish register of St Mary; Parish clerk");
  EXPECT_EQ(SourceText(2), "Census of 1881");
  EXPECT_EQ(SourceText(3), "Register of burials. Date: 2009; copied");
  EXPECT_EQ(SourceText(4), "Old register");  // it points to nothing: its own short title
  EXPECT_EQ(r.counts.sources, 4);
  EXPECT_EQ(Address(1), (std::vector<std::string>{"Ann Addr", "12 High Street", "Flat 3",
                                                  "LS1 4AB Leeds", "England"}));
  // Parts the text already holds are not written twice.
  EXPECT_EQ(Address(2), (std::vector<std::string>{"Bob Addr", "1 Main Street", "Leeds LS2 9JT"}));
  EXPECT_TRUE(ReportHas(r, gedcom::ReportKind::kRepaired, "title written as a pointer"));
}

// Each kind of line keeps its first lines up to the cap, so a flood of repairs never hides the
// lines skipped; the report file holds every line.
TEST_F(ImportForms, TheReportShowsEveryKind) {
  std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
  for (int i = 1; i <= 6; ++i) {
    ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Ann /Kind/\n1 BIRT\n2 DATE ABOUT 1850\n";
  }
  ged += "0 @F1@ FAM\n";
  for (int i = 1; i <= 5; ++i) ged += "1 CHIL @X" + std::to_string(i) + "@\n";
  const gedcom::ImportResult r = Run(ged + "0 TRLR\n", 2);
  EXPECT_EQ(r.report.repaired(), 6);
  EXPECT_EQ(r.report.skipped(), 5);
  std::int64_t shown_skipped = 0, shown_repaired = 0;
  for (const auto& l : r.report.lines()) {
    (l.kind == gedcom::ReportKind::kSkipped ? shown_skipped : shown_repaired) += 1;
  }
  EXPECT_EQ(shown_skipped, 2);
  EXPECT_EQ(shown_repaired, 2);
  std::ostringstream printed;
  r.report.Print(printed);
  EXPECT_NE(printed.str().find("... and 3 more lines skipped\n"), std::string::npos)
      << printed.str();
  EXPECT_NE(printed.str().find("... and 4 more lines repaired\n"), std::string::npos);

  const gedcom::ImportResult whole = Run(ged + "0 TRLR\n", gedcom::kProgramReportCap);
  std::ifstream in(whole.report_path);
  std::stringstream file;
  file << in.rdbuf();
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NE(file.str().find("skipped: CHIL @X" + std::to_string(i) + "@ points to no person"),
              std::string::npos)
        << file.str();
  }
}

}  // namespace
}  // namespace zt
