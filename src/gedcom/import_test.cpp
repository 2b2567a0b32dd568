// The import end to end: small GEDCOM files written here, imported into a folder, and read back
// through the database module's own lookups; bad input; the folder left whole on failure.
#include "gedcom/import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "database/database.h"
#include "fileutil/word_table.h"
#include "platform/cp437.h"
#include "platform/record_manager/status.h"
#include "platform/testing/test_platform.h"
#include "platform/text.h"

namespace zt::gedcom {
namespace {

namespace fs = std::filesystem;
using database::Person;

struct PersonView {
  std::string name, key, reference, birth, second, death;
  std::int32_t parents = 0;
  std::array<std::int32_t, 5> places{};
};

class Import : public ::testing::Test {
 protected:
  platform::TestPlatform tp_;
  WordTable words_{std::vector<std::string>(70, "")};
  std::unique_ptr<database::Database> db_;

  fs::path Dir() const { return tp_.dir() / "DB"; }

  ImportResult Run(std::string_view ged, bool replace = false) {
    tp_.WriteFile("in.ged", ged);
    ImportRequest r;
    r.gedcom_path = (tp_.dir() / "in.ged").string();
    r.data_dir = Dir().string();
    r.replace = replace;
    return ImportGedcom(r);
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

  PersonView Read(std::int32_t code) {
    auto& db = Db();
    db.XCODE = code;
    db.ReadPerson();
    EXPECT_EQ(db.STAT, 0) << "person " << code;
    const Person& p = db.PersonRecord;
    PersonView v{TrimRight(p.Get(Person::name)),       std::string(p.Get(Person::nameKey)),
                 TrimRight(p.Get(Person::reference)),  TrimRight(p.Get(Person::birthDate)),
                 TrimRight(p.Get(Person::secondDate)), TrimRight(p.Get(Person::deathDate)),
                 p.Code(Person::parentsMarriage)};
    for (std::size_t i = 0; i < 5; ++i) v.places[i] = p.Code(Person::placeCodes, i);
    return v;
  }

  std::pair<std::int32_t, std::int32_t> Couple(std::int32_t code) {
    auto& db = Db();
    db.XCODE = code;
    db.ReadMarriage();
    EXPECT_EQ(db.STAT, 0) << "marriage " << code;
    return {db.MarriageRecord.Code(database::Marriage::husbandCode),
            db.MarriageRecord.Code(database::Marriage::wifeCode)};
  }

  std::string Bytes(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool ReportHas(const ImportResult& r, std::int64_t line, std::string_view text) const {
    for (const auto& l : r.report.lines()) {
      if (l.line == line && l.text.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// One person "José Müller", born 1850, in each character set.
TEST_F(Import, EveryCharacterSetReadsBackTheSameName) {
  auto file = [](std::string_view head, std::string_view name) {
    return std::string(head) + "0 @I1@ INDI\r\n1 NAME " + std::string(name) +
           "\r\n1 BIRT\r\n2 DATE 1850\r\n0 TRLR\r\n";
  };
  auto utf16 = [](const std::string& ascii_or_latin1, bool big, bool bom) {
    std::string out = bom ? (big ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (unsigned char c : ascii_or_latin1) {
      out +=
          big ? std::string{'\0', static_cast<char>(c)} : std::string{static_cast<char>(c), '\0'};
    }
    return out;
  };
  const std::string latin1 = file("0 HEAD\r\n1 CHAR UNICODE\r\n", "Jos\xE9 /M\xFCller/");
  struct Case {
    const char* what;
    std::string bytes;
    const char* charset;
  } cases[] = {
      {"UTF-8", file("0 HEAD\r\n1 CHAR UTF-8\r\n", "Jos\xC3\xA9 /M\xC3\xBCller/"), "UTF-8"},
      {"UTF-8 with BOM",
       "\xEF\xBB\xBF" + file("0 HEAD\r\n1 CHAR UTF-8\r\n", "Jos\xC3\xA9 /M\xC3\xBCller/"), "UTF-8"},
      {"UTF-8, 7.0 without CHAR",
       file("0 HEAD\r\n1 GEDC\r\n2 VERS 7.0\r\n", "Jos\xC3\xA9 /M\xC3\xBCller/"), "UTF-8"},
      {"UTF-16LE with BOM", utf16(latin1, false, true), "UTF-16LE"},
      {"UTF-16BE without BOM", utf16(latin1, true, false), "UTF-16BE"},
      {"ANSEL",
       file("0 HEAD\r\n1 CHAR ANSEL\r\n",
            "Jos\xE2"
            "e /M\xE8"
            "uller/"),
       "ANSEL"},
      {"ANSEL by default",
       file("0 HEAD\r\n",
            "Jos\xE2"
            "e /M\xE8"
            "uller/"),
       "ANSEL"},
      {"ANSI", file("0 HEAD\r\n1 CHAR ANSI\r\n", "Jos\xE9 /M\xFCller/"), "ANSI"},
      {"ASCII with stray CP1252", file("0 HEAD\r\n1 CHAR ASCII\r\n", "Jos\xE9 /M\xFCller/"),
       "ASCII"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_.reset();
    fs::remove_all(Dir());
    ImportResult r = Run(c.bytes);
    ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
    EXPECT_EQ(r.charset, c.charset);
    PersonView p = Read(1);
    EXPECT_EQ(p.name, "Jos\x82 M\x81ller");
    EXPECT_EQ(p.key, "M\x81LLEJOS\x82 ");
    EXPECT_EQ(p.birth, "1850");
    EXPECT_EQ(p.reference, "I1");
    db_->CloseDatabase();
  }
}

TEST_F(Import, CharactersCp437LacksAreReplacedAndCounted) {
  ImportResult r =
      Run("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Lech /Wa\xC5\x82\xC4\x99sa/\n"
          "0 @I2@ INDI\n1 NAME Pál /Erd\xC5\x91s/\n0 TRLR\n");
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  EXPECT_EQ(Read(1).name, "Lech Walesa");
  EXPECT_EQ(Read(2).name, "P\xA0l Erd\x94s");
  EXPECT_EQ(r.counts.characters_replaced, 3);
}

// Names in scripts CP437 cannot show: the romanised form the file gives, else a
// transliteration; CP437's own letters stay. The stored name is compared in UTF-8.
TEST_F(Import, EveryNameIsWrittenInLettersCp437Shows) {
  struct Case {
    const char* lines;  // the NAME line and its sub-lines, level 1 onward
    const char* stored;
    const char* script;  // counted as transliterated from it; "" for none
    const char* form;    // counted as taken from this form; "" for none
  } cases[] = {
      {"1 NAME Anna /Иванова/", "Anna Ivanova", "Cyrillic", ""},
      {"1 NAME Γιάννης /Παπαδόπουλος/", "Giannes Papadopoulos", "Greek", ""},
      {"1 NAME Σάσα /Φαστα/", "Σασα Φαστα", "",
       ""},  // every letter in CP437 once its accent is off
      {"1 NAME Հայկ /Պետրոսյան/", "Hayk Petrosyan", "Armenian", ""},
      {"1 NAME იოსებ /ჯუღაშვილი/", "Ioseb Jughashvili", "Georgian", ""},
      {"1 NAME محمد /عبد/", "Mhmd 'Bd", "Arabic", ""},
      {"1 NAME דוד /כהן/", "Dwd Khn", "Hebrew", ""},
      {"1 NAME राज /शर्मा/", "Raja Sarma", "Devanagari", ""},
      {"1 NAME สมชาย /ใจดี/", "Smchay Cidi", "Thai", ""},
      {"1 NAME /王/ 小明", "[Wang] Xiao Ming", "Han", ""},
      {"1 NAME /김/ 민준", "[Gim] Minjun", "Hangul", ""},
      {"1 NAME はなこ /たなか/", "Hanako Tanaka", "Hiragana", ""},
      {"1 NAME ハナコ /タナカ/", "Hanako Tanaka", "Katakana", ""},
      {"1 NAME José /Müller-Иванов/", "José Müller-Ivanov", "Cyrillic", ""},
      {"1 NAME Ива\u0301н /Ло\u0301шадь/", "Ivan Losad'", "Cyrillic", ""},
      {"1 NAME\n2 GIVN Анна\n2 SURN Иванова", "Anna Ivanova", "Cyrillic", ""},  // its pieces
      {"1 NAME Александр Владимирович /Мельниковский-Преображенский/",
       "Aleksandr Mel'nikovskij-Preobrazenskij", "Cyrillic", ""},
      // Romanised forms, taken only when the name needs them.
      {"1 NAME /王/ 小明\n2 ROMN /Wang/ Xiaoming\n3 TYPE pinyin", "[Wang] Xiaoming", "", "ROMN"},
      {"1 NAME John /Smith/\n2 ROMN Jon /Smyth/", "John Smith", "", ""},
      {"1 NAME Lech /Wałęsa/\n2 ROMN Lech /Walesa/", "Lech Walesa", "", "ROMN"},
      {"1 NAME Иван /Петров/\n2 TRAN Иван /Петров/\n3 LANG ru\n2 TRAN Iwan /Petroff/\n3 LANG de",
       "Iwan Petroff", "", "TRAN"},
      {"1 NAME Иван /Петров/\n2 TRAN イワン /ペトロフ/\n3 LANG ja", "Ivan Petrov", "Cyrillic", ""},
      {"1 NAME 田中 /花子/\n2 FONE たなか /はなこ/\n3 TYPE kana\n2 FONE Tanaka /Hanako/\n3 TYPE "
       "romaji",
       "Tanaka Hanako", "", "FONE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    db_.reset();
    fs::remove_all(Dir());
    ImportResult r =
        Run(std::string("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n") + c.lines + "\n0 TRLR\n");
    ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
    EXPECT_EQ(QuoteCp437(Read(1).name, 100), c.stored);
    const TextCounts& n = r.counts.names;
    EXPECT_EQ(n.transliterated, *c.script ? 1 : 0);
    EXPECT_EQ(n.scripts.count(c.script), *c.script ? 1u : 0u);
    EXPECT_EQ(n.forms.size(), *c.form ? 1u : 0u);
    EXPECT_EQ(n.forms.count(c.form), *c.form ? 1u : 0u);
    EXPECT_EQ(r.counts.unknown_signs, 0);
  }
}

// Places and the other texts go the same way as names; the report counts each kind by script.
TEST_F(Import, PlacesAndOtherTextsAreTransliteratedAndCounted) {
  ImportResult r =
      Run("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Анна /Иванова/\n1 BIRT\n2 PLAC Москва\n"
          "1 DEAT\n2 PLAC 北京\n3 ROMN Beijing\n4 TYPE pinyin\n1 BURI\n2 PLAC москва\n"
          "0 @S1@ SOUR\n1 TITL Τίτλος\n0 TRLR\n");
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  EXPECT_EQ(r.counts.places, 2);  // Moskva in either case, Beijing
  EXPECT_EQ(r.counts.place_texts.transliterated, 1);
  EXPECT_EQ(r.counts.place_texts.forms.at("ROMN"), 1);
  EXPECT_EQ(r.counts.others.scripts.at("Greek"), 1);
  std::ostringstream printed;
  PrintImportReport(r, printed);
  EXPECT_NE(printed.str().find("names: 1 transliterated (Cyrillic 1)\n"), std::string::npos)
      << printed.str();
  EXPECT_NE(printed.str().find("places: 1 transliterated (Cyrillic 1), 1 from ROMN\n"),
            std::string::npos);
  EXPECT_NE(printed.str().find("other texts: 1 transliterated (Greek 1)\n"), std::string::npos);
}

// Report lines quote stored texts in UTF-8, not as "?".
TEST_F(Import, ReportLinesShowCp437LettersInUtf8) {
  ImportResult r =
      Run("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n"
          "1 NAME Johann Georg Friedrich Wilhelm /Müller-Lüdenscheidt/ von Oberhausen\n0 TRLR\n");
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  std::ostringstream printed;
  PrintImportReport(r, printed);
  EXPECT_NE(printed.str().find("shortened: name to \"Johann Müller-Lüdenscheidt"),
            std::string::npos)
      << printed.str();
  std::ostringstream quiet;
  PrintImportReport(r, quiet, false);
  EXPECT_EQ(quiet.str().find("name to"), std::string::npos);
  EXPECT_NE(quiet.str().find("0 repaired, 1 shortened"), std::string::npos);
}

// Without a CHAR line the text is read as UTF-8 only when it is well-formed UTF-8 throughout:
// a file is never both "UTF-8" and full of bytes UTF-8 does not allow.
TEST_F(Import, NoCharLineReadsAsUtf8OnlyWhenEveryByteIsUtf8) {
  struct Case {
    const char* what;
    const char* name;
    const char* charset;
  } cases[] = {
      {"well-formed", "Jos\xC3\xA9 /M\xC3\xBCller/", "UTF-8"},
      {"overlong form", "Jos\xC3\xA9 /M\xE0\x80\xAFller/", "ANSEL"},
      {"surrogate", "Jos\xC3\xA9 /M\xED\xA0\x80ller/", "ANSEL"},
      {"above U+10FFFF", "Jos\xC3\xA9 /M\xF4\x90\x80\x80ller/", "ANSEL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_.reset();
    fs::remove_all(Dir());
    ImportResult r = Run(std::string("0 HEAD\n0 @I1@ INDI\n1 NAME ") + c.name + "\n0 TRLR\n");
    ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
    EXPECT_EQ(r.charset, c.charset);
    const bool utf8 = r.charset == "UTF-8";
    EXPECT_EQ(ReportHas(r, 0, "read as UTF-8"), utf8);
    if (utf8) {
      EXPECT_EQ(r.counts.invalid_bytes, 0);
    }
  }
}

TEST_F(Import, DatesOfEveryFormReadBackWithTheirYearLast) {
  const std::vector<std::pair<std::string, std::string>> dates = {
      {"12 MAR 1850", "12 MAR 1850"},
      {"abt 1850", "abt 1850"},
      {"CAL 1850", "cal 1850"},
      {"EST 1850", "est 1850"},
      {"BEF 1850", "bef 1850"},
      {"AFT 1850", "aft 1850"},
      {"BET 1840 AND 1850", "bet 1840-1850"},
      {"FROM 1840 TO 1850", "from 1840-1850"},
      {"12 FEB 1750/51", "12 FEB 1751"},
      {"44 B.C.", "-44"},
      {"@#DJULIAN@ 12 MAR 1750", "12 MAR 1750"},
      {"@#DHEBREW@ 5 TSH 5610", "5 TSH 5610=1849"},
      {"INT 1850 (age 30)", "int 1850"},
      {"(unknown)", ""},
      {"12 MAR", ""}};
  std::string ged = "0 HEAD\n1 CHAR ASCII\n";
  for (std::size_t i = 0; i < dates.size(); ++i) {
    ged += "0 @I" + std::to_string(i + 1) + "@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE " +
           dates[i].first + "\n";
  }
  ged += "0 TRLR\n";
  ImportResult r = Run(ged);
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  for (std::size_t i = 0; i < dates.size(); ++i) {
    EXPECT_EQ(Read(static_cast<std::int32_t>(i + 1)).birth, dates[i].second) << dates[i].first;
  }
  // The two dates without a year are reported with their lines.
  EXPECT_TRUE(ReportHas(r, 3 + 4 * 13 + 3, "left blank"));
  EXPECT_TRUE(ReportHas(r, 3 + 4 * 14 + 3, "left blank"));
}

// A doubled at sign is GEDCOM's escape for one: anywhere in 5.5.1, at the start of a line in
// 7.0 (where one inside a text stands for itself).
TEST_F(Import, DoubledAtSignsAreStoredAsOne) {
  struct Case {
    const char* version;
    const char* name;
    const char* stored;
  } cases[] = {
      {"5.5.1", "Ann /Smith@@home/", "Ann Smith@home"},
      {"5.5.1", "@@Ann /B@@@@C/", "@Ann B@@C"},
      {"7.0", "@@Ann /Smith/", "@Ann Smith"},
      {"7.0", "Ann /Smith@@home/", "Ann Smith@@home"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db_.reset();
    fs::remove_all(Dir());
    ImportResult r = Run(std::string("0 HEAD\n1 GEDC\n2 VERS ") + c.version +
                         "\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME " + c.name + "\n0 TRLR\n");
    ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
    EXPECT_EQ(Read(1).name, c.stored);
  }
}

// Each name and place whose stored CP437 text is not what the file wrote is kept as written
// beside the records: whole, in UTF-8, in its written order without surname marks; a text
// CP437 holds as written is not kept. The store gives an original only for the text it was
// kept for, and a folder without the store reads as before.
TEST_F(Import, TheSpellingAsWrittenIsKeptBesideTheRecords) {
  const std::string long_place = "Sankt Johann im Pongau, Salzburg, Österreich-Ungarn";
  const ImportResult r = Run(
      "0 HEAD\n1 CHAR UTF-8\n"
      "0 @I1@ INDI\n1 NAME Lech /Wałęsa/\n1 BIRT\n2 PLAC Łódź\n"
      "0 @I2@ INDI\n1 NAME Анна /Орлова/\n1 BIRT\n2 PLAC Москва\n"
      "0 @I3@ INDI\n1 NAME Γιώργος /Παπαδόπουλος/\n1 BIRT\n2 PLAC 北京\n3 ROMN Beijing\n"
      "0 @I4@ INDI\n1 NAME /山本/ 太郎\n1 BIRT\n2 PLAC " +
      long_place +
      "\n"
      "0 @I5@ INDI\n1 NAME Maria Anna Theresia Josepha Walburga /von Hohenzollern-Sigmaringen/\n"
      "0 @I6@ INDI\n1 NAME José /Müller/\n1 BIRT\n2 PLAC München\n"
      "0 @I7@ INDI\n1 NAME John /Smith/\n1 BIRT\n2 PLAC Springfield\n"
      "0 @I8@ INDI\n1 NAME דוד /כהן/\n1 DEAT\n2 PLAC Łódź\n"
      "0 @I9@ INDI\n1 NAME\n2 GIVN Пётр\n2 SURN Орлов\n"
      "0 @I10@ INDI\n1 NAME /王/ 小明\n2 ROMN /Wang/ Xiaoming\n"
      "0 @I11@ INDI\n1 NAME Александр Владимирович /Мельниковский-Преображенский/\n"
      "0 @I12@ INDI\n1 NAME Ann /Smith@@home/\n"
      "0 TRLR\n");
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  const struct {
    std::int32_t code;
    const char* written;  // "" when not kept
  } names[] = {
      {1, "Lech Wałęsa"},
      {2, "Анна Орлова"},
      {3, "Γιώργος Παπαδόπουλος"},
      {4, "山本 太郎"},  // stored "[Shan Ben] Tai Lang": marked, written surname first
      {5, "Maria Anna Theresia Josepha Walburga von Hohenzollern-Sigmaringen"},
      {6, ""},
      {7, ""},
      {8, "דוד כהן"},
      {9, "Пётр Орлов"},
      {10, "王 小明"},
      {11, "Александр Владимирович Мельниковский-Преображенский"},
      {12, ""},  // "@@" is one at sign, as stored
  };
  database::Database& db = Db();
  ASSERT_TRUE(db.Spelling.IsOpen());
  for (const auto& n : names) {
    SCOPED_TRACE(n.code);
    const std::string stored = Read(n.code).name;
    const std::optional<std::string> kept = db.Spelling.PersonName(n.code, stored);
    if (*n.written) {
      EXPECT_EQ(kept, std::optional<std::string>(n.written)) << QuoteCp437(stored, 100);
      EXPECT_EQ(db.Spelling.PersonNameText(n.code, stored), n.written);
      // A record whose name changed since gets no original.
      EXPECT_EQ(db.Spelling.PersonName(n.code, stored + "x"), std::nullopt);
    } else {
      EXPECT_EQ(kept, std::nullopt) << *kept;
      EXPECT_EQ(db.Spelling.PersonNameText(n.code, stored), Cp437ToUtf8(stored));
    }
  }
  EXPECT_EQ(r.counts.names_kept, 9);

  // The places, by the first place of each person; a place met again is kept once.
  const auto place = [&](std::int32_t person) {
    const std::int32_t code =
        Read(person).places[0] ? Read(person).places[0] : Read(person).places[2];
    db.LocationFile.key = EncodeCode(code);
    db.LocationFile.length = static_cast<std::int16_t>(database::Location::kLength);
    db.Call(platform::record_op::kGetEqual, db.LocationFile, db.LocationRecord.Span(), 0);
    EXPECT_EQ(db.STAT, 0) << person;
    const std::string stored = TrimRight(db.LocationRecord.Get(database::Location::placeName));
    return std::pair{code, db.Spelling.PlaceName(code, stored)};
  };
  const struct {
    std::int32_t person;
    const char* written;
  } places[] = {
      {1, "Łódź"}, {2, "Москва"}, {3, "北京"}, {6, ""}, {7, ""}, {8, "Łódź"},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.person);
    const auto [code, kept] = place(p.person);
    EXPECT_EQ(kept, *p.written ? std::optional<std::string>(p.written) : std::nullopt);
  }
  EXPECT_EQ(place(4).second, long_place);  // cut to 40 in its record
  EXPECT_EQ(place(1).first, place(8).first);
  EXPECT_EQ(r.counts.places_kept, 4);
  std::ostringstream printed;
  PrintImportReport(r, printed);
  EXPECT_NE(printed.str().find("kept as the file writes them: 9 names, 4 places\n"),
            std::string::npos)
      << printed.str();

  // Without the store (a folder imported before it, or written by another program) the
  // records read as they always did, and every text is the record's own.
  const std::string stored = Read(1).name;
  db_->CloseDatabase();
  db_.reset();
  ASSERT_TRUE(fs::remove(Dir() / database::kSpellingFileName));
  database::Database& bare = Db();
  EXPECT_FALSE(bare.Spelling.IsOpen());
  EXPECT_EQ(Read(1).name, stored);
  EXPECT_EQ(bare.Spelling.PersonName(1, stored), std::nullopt);
  EXPECT_EQ(bare.Spelling.PersonNameText(1, stored), "Lech Walesa");
}

// The original is read in the file's own character set: ANSEL writes its marks before their
// letter, and the original has them composed as UTF-8 writes them.
TEST_F(Import, AnAnselNameIsKeptInUtf8) {
  const ImportResult r =
      Run("0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Lech /Wa\xB1\xF1"
          "esa/\n0 @I2@ INDI\n1 NAME Jos\xE2"
          "e /M\xE8"
          "uller/\n0 TRLR\n");
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  EXPECT_EQ(Db().Spelling.PersonName(1, Read(1).name), "Lech Wałęsa");
  EXPECT_EQ(Db().Spelling.PersonName(2, Read(2).name), std::nullopt);  // CP437 has é and ü
  EXPECT_EQ(r.counts.names_kept, 1);
}

TEST_F(Import, FamiliesPlacesReferencesAndSecondDates) {
  ImportResult r =
      Run("0 HEAD\n1 CHAR UTF-8\n"
          "0 @SUB@ SUBM\n1 NAME Ann /Writer/\n1 ADDR 1 High Street\n2 CONT Oldtown\n"
          "0 @I1@ INDI\n1 NAME Carl /Child/\n1 REFN C-17\n"
          "1 FAMC @F2@\n2 PEDI adopted\n1 FAMC @F1@\n2 PEDI birth\n"
          "1 BIRT\n2 PLAC Oldtown\n1 CHR\n2 DATE 3 APR 1880\n2 PLAC oldtown\n"
          "1 BURI\n2 DATE 1950\n2 PLAC Hill\n"
          "0 @I2@ INDI\n1 NAME Frank /Father/\n1 FAMS @F1@\n1 BAPM\n2 DATE 1850\n"
          "1 DEAT\n2 DATE 1900\n1 BURI\n2 DATE 1901\n"
          "0 @I3@ INDI\n1 NAME Mary /Mother/\n"
          "0 @I4@ INDI\n1 NAME Sam /Sibling/\n"  // no FAMC: parents from the family's CHIL
          "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n1 CHIL @I1@\n1 CHIL @I4@\n1 MARR\n2 PLAC Church\n"
          "0 @F2@ FAM\n1 HUSB @VOID@\n1 WIFE @I3@\n"  // the 7.0 null pointer
          "0 @S1@ SOUR\n1 TITL Parish register\n1 AUTH The Vicar\n"
          "0 TRLR\n");
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  EXPECT_EQ(r.counts.people, 4);
  EXPECT_EQ(r.counts.families, 2);
  EXPECT_EQ(r.counts.places, 3);  // Oldtown (either case), Hill, Church
  EXPECT_EQ(r.counts.sources, 1);
  EXPECT_EQ(r.counts.addresses, 1);
  EXPECT_EQ(r.report.skipped(), 0);
  PersonView carl = Read(1);
  EXPECT_EQ(carl.reference, "C-17");
  EXPECT_EQ(carl.parents, 1);  // the birth family, not the adoptive one listed first
  EXPECT_EQ(carl.birth, "");
  EXPECT_EQ(carl.second, "3 APR 1880");
  EXPECT_EQ(carl.death, "1950");  // burial stands in for the missing death
  EXPECT_EQ(carl.places[0], carl.places[1]);
  EXPECT_NE(carl.places[3], 0);
  PersonView frank = Read(2);
  EXPECT_EQ(frank.second, "1850");
  EXPECT_EQ(frank.death, "1900");
  EXPECT_EQ(Read(4).parents, 1);
  EXPECT_EQ(Couple(1), std::make_pair(2, 3));
  EXPECT_EQ(Couple(2), std::make_pair(0, 3));
  auto& db = Db();
  db.XCODE = 1;
  db.ReadLastPerson();
  EXPECT_EQ(db.XCODE, 4);
}

TEST_F(Import, BadLinesAndPointersAreReportedWithTheirLines) {
  ImportResult r =
      Run("0 HEAD\n"              // 1
          "0 @I1@ INDI\n"         // 2
          "NAME no level\n"       // 3
          "1 NAME Ann /Alpha/\n"  // 4
          "1 BIRT\n"              // 5
          "3 DATE 1850\n"         // 6: level jumps
          "1 FAMC @F9@\n"         // 7: no such family
          "0 @I1@ INDI\n"         // 8: duplicate xref
          "1 NAME Bob /Beta/\n"   // 9
          "0 @F1@ FAM\n"          // 10
          "1 HUSB @I7@\n"         // 11: no such person
          "1 WIFE @I1@\n"         // 12
          "0 TRLR\n");
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  EXPECT_TRUE(ReportHas(r, 3, "no level"));
  EXPECT_TRUE(ReportHas(r, 6, "level 3 after level 1"));
  // Read twice, reported once.
  EXPECT_EQ(std::count_if(r.report.lines().begin(), r.report.lines().end(),
                          [](const ReportLine& l) { return l.line == 6; }),
            1);
  EXPECT_TRUE(ReportHas(r, 7, "@F9@ points to no family"));
  EXPECT_TRUE(ReportHas(r, 8, "already used on line 2"));
  EXPECT_TRUE(ReportHas(r, 11, "@I7@ points to no person"));
  EXPECT_EQ(Read(1).birth, "1850");
  EXPECT_EQ(Read(1).parents, 0);
  EXPECT_EQ(Read(2).name, "Bob Beta");
  EXPECT_EQ(Couple(1), std::make_pair(0, 1));  // the pointer leads to the first @I1@
}

// A GEDCOM 7.0 file of the shapes its standard's own test files hold: null pointers in every
// place, FAMC lines of several kinds, translations of names and places, escaped at signs in
// CONT lines, events without dates or with phrases, a remarriage, a person with no name.
TEST_F(Import, AGedcom7FileOfEveryShape) {
  ImportResult r = Run(
      "0 HEAD\n1 GEDC\n2 VERS 7.0\n1 SCHMA\n2 TAG _X http://example.com/x\n1 LANG en-US\n"
      "0 @I1@ INDI\n1 NAME Joseph \"Joe\" /de Witt/ jr.\n2 TRAN Joe /Witt/\n3 LANG en-GB\n"
      "1 NAME Joe /Witt/\n2 TYPE AKA\n1 BIRT\n2 DATE 1 JAN 1900\n1 DEAT Y\n"
      "1 FAMC @VOID@\n2 PEDI FOSTER\n1 FAMC @F2@\n2 PEDI ADOPTED\n1 FAMC @F1@\n2 PEDI BIRTH\n"
      "1 FAMS @VOID@\n1 NOTE me@example.com\n2 CONT @@me is a handle\n"
      "0 @I2@ INDI\n1 NAME Мария /Петрова/\n2 TRAN Maria /Petrova/\n3 LANG ru-Latn\n"
      "1 BIRT\n2 DATE FROM 1870 TO 1875\n3 PHRASE Early 1870s\n2 PLAC Москва\n"
      "3 TRAN Moscow\n4 LANG en\n"
      "0 @I3@ INDI\n1 SEX X\n"
      "0 @I4@ INDI\n1 NAME Ann /Roe/\n1 DEAT\n2 DATE 1 MAR 1914\n"
      "0 @F1@ FAM\n1 HUSB @I3@\n1 WIFE @I2@\n1 CHIL @I1@\n1 CHIL @VOID@\n2 PHRASE Second child\n"
      "1 MARR\n2 DATE 1 APR 1891\n1 DIV\n2 DATE 2 MAY 1892\n1 MARR\n2 DATE 4 JUL 1894\n1 NO DIV\n"
      "0 @F2@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n1 ASSO @VOID@\n2 ROLE CLERGY\n"
      "0 @S1@ SOUR\n1 TITL Register\n0 @N1@ SNOTE Shared\n0 TRLR\n");
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  EXPECT_EQ(r.charset, "UTF-8");
  EXPECT_EQ(r.counts.people, 4);
  EXPECT_EQ(r.counts.families, 2);
  EXPECT_EQ(r.report.skipped(), 0);  // every @VOID@ is a null pointer, not a fault
  PersonView joseph = Read(1);
  EXPECT_EQ(joseph.name, "Joseph \"Joe\" de Witt jr.");  // no translation needed
  EXPECT_EQ(joseph.birth, "1 JAN 1900");
  EXPECT_EQ(joseph.parents, 1);  // the birth family, whatever comes first
  PersonView maria = Read(2);
  EXPECT_EQ(maria.name, "Maria Petrova");
  EXPECT_EQ(maria.birth, "from 1870-1875");
  EXPECT_NE(maria.places[0], 0);
  EXPECT_EQ(r.counts.names.forms.at("TRAN"), 1);
  EXPECT_EQ(r.counts.place_texts.forms.at("TRAN"), 1);
  EXPECT_EQ(Read(3).name, "");
  EXPECT_TRUE(ReportHas(r, 35, "without a NAME line"));
  EXPECT_EQ(Couple(1), std::make_pair(3, 2));
  EXPECT_EQ(Couple(2), std::make_pair(3, 4));
}

TEST_F(Import, OwnAncestorLoopIsBroken) {
  // I1's father is I2, whose father is I1 again.
  ImportResult r =
      Run("0 HEAD\n0 @I1@ INDI\n1 NAME A /Loop/\n1 FAMC @F1@\n"
          "0 @I2@ INDI\n1 NAME B /Loop/\n1 FAMC @F2@\n"
          "0 @F1@ FAM\n1 HUSB @I2@\n0 @F2@ FAM\n1 HUSB @I1@\n0 TRLR\n");
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  PersonView a = Read(1), b = Read(2);
  EXPECT_EQ((a.parents == 0) + (b.parents == 0), 1);  // exactly one link goes
  EXPECT_TRUE(ReportHas(r, a.parents == 0 ? 4 : 7, "own ancestor"));
}

TEST_F(Import, TruncatedFileKeepsWhatWasWhole) {
  ImportResult r = Run("0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Alpha/\n0 @I2@ INDI\n1 NAME Bo");
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  EXPECT_EQ(r.counts.people, 2);
  EXPECT_EQ(Read(2).name, "Bo");
  EXPECT_TRUE(ReportHas(r, 5, "TRLR"));
}

TEST_F(Import, GarbageLeavesTheExistingDatabaseAsItWas) {
  ASSERT_EQ(Run("0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Alpha/\n0 TRLR\n").status, ImportStatus::kOk);
  const std::string before = Bytes(Dir() / "ZTPERSON.DT5");
  std::string garbage;
  for (int i = 0; i < 100000; ++i) garbage += static_cast<char>((i * 7919 + 13) % 251);
  ImportResult bad = Run(garbage, true);
  EXPECT_EQ(bad.status, ImportStatus::kNotGedcom);
  EXPECT_GT(bad.report.skipped(), 0);
  EXPECT_EQ(Bytes(Dir() / "ZTPERSON.DT5"), before);
  // Without --replace a good file is refused too; with it the database is replaced.
  const std::string two =
      "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Alpha/\n0 @I2@ INDI\n1 NAME B /C/\n0 TRLR\n";
  EXPECT_EQ(Run(two).status, ImportStatus::kDatabaseExists);
  EXPECT_EQ(Bytes(Dir() / "ZTPERSON.DT5"), before);
  EXPECT_EQ(Run(two, true).status, ImportStatus::kOk);
  EXPECT_EQ(Read(2).name, "B C");
  // No work folder is left behind.
  for (const auto& e : fs::directory_iterator(Dir())) {
    EXPECT_EQ(e.path().filename().string().rfind(".zt-import", 0), std::string::npos) << e.path();
  }
}

TEST_F(Import, CancelledImportChangesNothing) {
  ASSERT_EQ(Run("0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Alpha/\n0 TRLR\n").status, ImportStatus::kOk);
  const std::string before = Bytes(Dir() / "ZTPERSON.DT5");
  std::string big = "0 HEAD\n";
  for (int i = 1; i <= 5000; ++i) big += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME P /Q/\n";
  big += "0 TRLR\n";
  tp_.WriteFile("in.ged", big);
  ImportRequest req;
  req.gedcom_path = (tp_.dir() / "in.ged").string();
  req.data_dir = Dir().string();
  req.replace = true;
  int polls = 0;
  req.cancelled = [&] { return ++polls > 25; };  // during the second pass
  ImportResult r = ImportGedcom(req);
  EXPECT_EQ(r.status, ImportStatus::kCancelled);
  EXPECT_EQ(Bytes(Dir() / "ZTPERSON.DT5"), before);
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(Dir()))
    entries += e.is_regular_file() || e.is_directory();
  EXPECT_EQ(entries, 6u);  // the five files and the store of original spellings
}

// The project's demo family: clean, and person 1 has a deep ancestor chart in which one
// couple is reached along two lines.
TEST_F(Import, DemoFamilyGivesARichChartForPersonOne) {
  std::ifstream in(std::string(ZT_DATA_DIR) + "/demo-family.ged", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  ImportResult r = Run(bytes.str());
  ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
  EXPECT_EQ(r.report.skipped(), 0);
  EXPECT_GE(r.counts.people, 250);
  PersonView root = Read(1);
  EXPECT_EQ(root.name, "Emma Zo\x89 van der Berg");
  EXPECT_EQ(root.key, "DER BEMMA ");
  EXPECT_EQ(root.reference, "ROOT");
  EXPECT_EQ(root.birth, "14 FEB 2001");
  // The chart's walk: breadth first through the parents' marriages.
  std::vector<std::pair<std::int32_t, int>> queue = {{1, 0}};
  std::map<std::int32_t, int> seen;
  int deepest = 0, earliest = 3000;
  bool placeholder = false;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    auto [code, gen] = queue[i];
    ++seen[code];
    deepest = std::max(deepest, gen);
    PersonView p = Read(code);
    placeholder = placeholder || p.name == "*UNKNOWN";
    if (p.birth.size() >= 4) {
      int y = WholeNumber(std::string_view(p.birth).substr(p.birth.size() - 4));
      if (y > 1200) earliest = std::min(earliest, y);
    }
    if (p.parents == 0) continue;
    auto [father, mother] = Couple(p.parents);
    if (father > 0) queue.emplace_back(father, gen + 1);
    if (mother > 0) queue.emplace_back(mother, gen + 1);
  }
  EXPECT_GE(queue.size(), 100u);
  EXPECT_GE(deepest, 12);
  EXPECT_LE(earliest, 1620);
  EXPECT_TRUE(placeholder);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](auto& e) { return e.second > 1; }));
}

TEST_F(Import, UnreadableFileMakesNoFolder) {
  ImportRequest req;
  req.gedcom_path = (tp_.dir() / "missing.ged").string();
  req.data_dir = Dir().string();
  EXPECT_EQ(ImportGedcom(req).status, ImportStatus::kCannotRead);
  EXPECT_FALSE(fs::exists(Dir()));
}

}  // namespace
}  // namespace zt::gedcom

namespace zt::gedcom {
namespace {

// A file of a few thousand records of every kind the second pass writes, with what it
// reports: places shared, new and cut, names in other scripts and with romanised forms,
// dates it repairs, bad pointers, addresses, sources; and what the first pass reports, its
// reading (lines without a level, levels that jump) and its index (a cross-reference used
// twice) side by side, more of it than the report keeps. Enough records that the threads take
// many of them at once and finish out of turn.
std::string VariedFile() {
  std::string g =
      "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n0 @U1@ SUBM\n1 NAME Ann /Sender/\n"
      "1 ADDR 1 Road\n2 CONT Town\n";
  const int people = 3000;
  for (int k = 1; k <= people; ++k) {
    const std::string n = std::to_string(k);
    g += "0 @I" + n + "@ INDI\n1 NAME ";
    switch (k % 5) {
      case 0:
        g += "Иван /Петров" + n + "/\n";
        break;
      case 1:
        g += "Ζωή /Παπαδοπούλου/\n2 ROMN Zoe /Papadopoulou/\n";
        break;
      default:
        g += "Given" + n + " /Surname" + std::to_string(k % 37) + "/\n";
    }
    const std::string year = std::to_string(1700 + k % 300);
    g += "1 BIRT\n2 DATE " +
         (k % 7 == 0 ? "18 FEB " + year + "/" + year.substr(2) : "ABT " + year) + "\n2 PLAC ";
    g += k % 11 == 0 ? "A place name far longer than forty characters " + n
                     : "Town" + std::to_string(k % 97);
    g += "\n1 DEAT\n2 DATE BET 1900 AND 1910\n2 PLAC Город " + std::to_string(k % 13) + "\n";
    if (k % 9 == 0) g += "1 RESI\n2 ADDR " + n + " Street\n3 CITY Town\n";
    if (k % 13 == 0) g += "no level on line " + n + "\n1 SEX M\n3 NOTE a level that jumps\n";
    if (2 * k + 1 <= people) g += "1 FAMC @F" + n + "@\n";
    if (k % 50 == 0) g += "1 FAMC @F999999@\n";
    if (k % 29 == 0)
      g += "0 @I" + std::to_string(k / 2) + "@ NOTE a cross-reference used twice\nno level\n";
  }
  for (int k = 1; 2 * k + 1 <= people; ++k) {
    const std::string n = std::to_string(k);
    g += "0 @F" + n + "@ FAM\n1 HUSB @I" + std::to_string(2 * k) + "@\n1 WIFE @I" +
         std::to_string(2 * k + 1) + "@\n1 CHIL @I" + n + "@\n";
    if (k % 40 == 0)
      g += "1 CHIL @I0@\n1 HUSB @I999999@\n1 WIFE @VOID@\n1 MARR\n2 PLAC Town" +
           std::to_string(k % 130) + "\n";
  }
  for (int k = 1; k <= 300; ++k)
    g += "0 @S" + std::to_string(k) + "@ SOUR\n1 TITL Register " + std::to_string(k) + "\n";
  return g + "0 TRLR\n";
}

// Converting on several threads writes the same five files, the same report and the same
// counts as converting each record in turn.
// Every file and the report come out the same on one thread or several, and with the links
// the second pass takes of the first held in memory or spilled into the work folder by a
// budget too small for any of them.
TEST(ImportThreads, SeveralThreadsAndATinyMemoryBudgetWriteWhatOneThreadWrites) {
  std::ifstream demo(std::string(ZT_DATA_DIR) + "/demo-family.ged", std::ios::binary);
  std::ostringstream demo_bytes;
  demo_bytes << demo.rdbuf();
  struct Run {
    std::size_t threads;
    std::size_t budget;  // 0: the default
  };
  const Run kRuns[] = {{1, 0}, {2, 0}, {5, 0}, {1, 1}, {5, 1}};
  for (const std::string& ged : {demo_bytes.str(), VariedFile()}) {
    platform::TestPlatform tp;
    tp.WriteFile("in.ged", ged);
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> runs;
    for (const Run& run : kRuns) {
      ImportRequest req;
      req.gedcom_path = (tp.dir() / "in.ged").string();
      req.data_dir = (tp.dir() / ("T" + std::to_string(runs.size()))).string();
      req.convert_threads = run.threads;
      req.memory_budget = run.budget;
      req.report_cap = kProgramReportCap;  // every line compared
      const ImportResult r = ImportGedcom(req);
      ASSERT_EQ(r.status, ImportStatus::kOk) << r.message;
      if (run.budget == 1) {
        EXPECT_GT(r.spilled_bytes, 8u * static_cast<std::uint64_t>(r.counts.people));
      } else {
        EXPECT_EQ(r.spilled_bytes, 0u);
      }
      std::ostringstream report;
      PrintImportReport(r, report, true);
      auto& [text, files] = runs.emplace_back();
      text = report.str();
      for (const auto& e : fs::directory_iterator(req.data_dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        files[e.path().filename().string()] = s.str();
      }
      ASSERT_EQ(files.size(), 6u);  // the five and the store, byte for byte
    }
    EXPECT_NE(runs[0].first.find("repaired"), std::string::npos);
    // What reading a record reports comes before what indexing it does, as in the order the
    // one thread made them: the line after a record's first is read before the record is whole.
    if (ged != demo_bytes.str()) {
      const std::size_t read = runs[0].first.find("no level number: no level\n");
      ASSERT_NE(read, std::string::npos);
      EXPECT_LT(read, runs[0].first.find("@I14@ already used"));
      EXPECT_NE(runs[0].first.find("CHIL @I0@ points to no person"), std::string::npos);
      EXPECT_NE(runs[0].first.find("HUSB @I999999@ points to no person"), std::string::npos);
      EXPECT_NE(runs[0].first.find("FAMC @F999999@ points to no family"), std::string::npos);
      EXPECT_EQ(runs[0].first.find("VOID"), std::string::npos);
    }
    for (std::size_t i = 1; i < runs.size(); ++i) {
      SCOPED_TRACE(std::to_string(kRuns[i].threads) + " threads, budget " +
                   std::to_string(kRuns[i].budget));
      EXPECT_EQ(runs[i].first, runs[0].first);
      for (const auto& [name, bytes] : runs[0].second)
        EXPECT_TRUE(runs[i].second[name] == bytes) << name;
    }
  }
}

// A cancel while the threads are busy ends the import as before: nothing written.
TEST(ImportThreads, CancelStopsTheThreads) {
  platform::TestPlatform tp;
  tp.WriteFile("in.ged", VariedFile());
  ImportRequest req;
  req.gedcom_path = (tp.dir() / "in.ged").string();
  req.convert_threads = 4;
  int polls = 0;
  req.cancelled = [&] { return ++polls < 0; };
  req.data_dir = (tp.dir() / "counted").string();
  ASSERT_EQ(ImportGedcom(req).status, ImportStatus::kOk);
  const int all = polls;  // both passes; the last quarter is in the second
  polls = 0;
  req.cancelled = [&] { return ++polls > all * 3 / 4; };
  req.data_dir = (tp.dir() / "DB").string();
  const ImportResult r = ImportGedcom(req);
  EXPECT_EQ(r.status, ImportStatus::kCancelled);
  EXPECT_GT(polls, all / 2);
  EXPECT_FALSE(fs::exists(req.data_dir));
}

}  // namespace
}  // namespace zt::gedcom
