// The batch entry to the chart.
#include "render/chart_session.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "chart/chart_request.h"
#include "chart/database_family.h"
#include "chart/events_file.h"
#include "chart/fault_message.h"
#include "chart/selection.h"
#include "chart/shown_family.h"
#include "chart/work_file.h"
#include "database/database.h"
#include "database/file_switch.h"
#include "database/forgiving_search.h"
#include "database/name_key.h"
#include "fileutil/file_utilities.h"
#include "platform/batch_platform.h"
#include "platform/cp437.h"
#include "platform/posix_dos.h"
#include "platform/private_folder.h"
#include "platform/record_manager/engine.h"
#include "platform/record_manager/status.h"
#include "platform/spool_printers.h"
#include "platform/text.h"
#include "render/chart_checks.h"
#include "render/person_answer.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"
#include "toolkit/word_loader.h"
#include "toolkit/working_folder.h"

namespace zt::render {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& message, int status = 1) {
  throw ChartFailure(message, status);
}

// What the program printed on its screen before it ended: its own message.
std::string ScreenText(const platform::Screen& screen) {
  std::string text;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    const std::string line = Trim(screen.RowText(row));
    if (line.empty()) continue;
    if (!text.empty()) text += "; ";
    text += line;
  }
  return Cp437ToUtf8(text);
}

// The machine of one batch run over the working folder. Nobody is at the keyboard: a question
// the batch answers do not cover must not wait for ever.
struct BatchMachine {
  explicit BatchMachine(const std::string& dir)
      : services([]() -> std::optional<platform::Key> {
          Fail("the chart asked a question that zt-chart cannot answer");
        }),
        printers(platform::SpoolPrinters::ForThisMachine(dir)),
        dos(platform::PosixDos::Config{dir, platform::HostDriveMap()}, services.screen, printers),
        records(dos),
        platform(services.With(dos, printers, records)) {}
  platform::BatchServices services;
  platform::SpoolPrinters printers;
  platform::PosixDos dos;
  platform::RecordEngine records;
  platform::Platform platform;
};

std::string DatesOf(const database::Person& person) {
  const std::string born = Trim(person.Get(database::Person::birthDate));
  const std::string died = Trim(person.Get(database::Person::deathDate));
  std::string text;
  if (!born.empty()) text += "b. " + born;
  if (!died.empty()) text += std::string(text.empty() ? "" : ", ") + "d. " + died;
  return text;
}

// Every person the answer finds by name or reference, in the order the chooser shows them,
// then those it finds with letter case and accents forgiven.
database::FoundPeople FindByName(BatchMachine& m, database::Database& db, const Options& options,
                                 const WordTable& words, const std::string& answer) {
  database::ForgivingSearch search(
      m.services.screen, m.services.clock, db,
      database::NameKeyRule::FromWords(words, options.SurnameOpen, options.SurnameClose));
  search.ExactNameFirst = options.ExactNameFirst;
  search.ReferenceRightAligned = options.ReferenceRightAligned;
  return search.Find(answer);
}

std::int32_t ChoosePerson(BatchMachine& m, database::Database& db, const Options& options,
                          const WordTable& words, const SessionRequest& request,
                          const std::string& asked, std::int32_t highest) {
  const std::string answer = TrimRight(asked);
  if (answer.empty()) Fail("no person given", 2);
  if (answer.size() > 40)
    Fail("the person answer is longer than the 40 characters of its field", 2);
  std::int32_t code = chart::PersonCodeAnswer(answer, highest);
  // An answer with a letter in it is a name or a reference however short ("I2", "Li").
  const bool lettered = answer.find_first_not_of("0123456789 +-.") != std::string::npos;
  if (code == 0 && (chart::IsNameAnswer(answer, highest) || lettered)) {
    const database::FoundPeople people = FindByName(m, db, options, words, answer);
    const std::vector<std::int32_t>& found = people.codes;
    if (found.empty()) Fail(NobodyFound(people));
    if (found.size() > 1 && !request.first) {
      std::string list = "several people match \"" + Cp437ToUtf8(answer) +
                         "\" (give a code, or --first for the first):";
      for (const std::int32_t match : found) {
        db.XCODE = match;
        db.ReadPerson();
        list += "\n  " + std::to_string(match) + "  " +
                db.Spelling.PersonNameText(match, db.PersonRecord.Get(database::Person::name));
        const std::string dates = DatesOf(db.PersonRecord);
        if (!dates.empty()) list += "  (" + Cp437ToUtf8(dates) + ")";
      }
      Fail(list, 2);
    }
    code = found.front();
  }
  if (code < 1 || code > highest) {
    Fail("there is no person " + Cp437ToUtf8(answer) + " (the codes run from 1 to " +
         std::to_string(highest) + ")");
  }
  return code;
}

// A place as written (UTF-8): the store's spelling where the import kept one for the name
// the location record holds, else that name.
std::string PlaceName(database::Database& db, std::int32_t code) {
  if (code <= 0) return {};
  db.LocationFile.key = EncodeCode(code);
  db.LocationFile.length = static_cast<std::int16_t>(database::Location::kLength);
  db.Call(platform::record_op::kGetEqual, db.LocationFile, db.LocationRecord.Span(), 0);
  if (db.STAT != 0) return {};
  return db.Spelling.PlaceNameText(code,
                                   TrimRight(db.LocationRecord.Get(database::Location::placeName)));
}

// Opens the events file the chart reads: the one asked for (copied into the private folder,
// so that any host name reaches the DOS layer), else ZTEVENTS.TXT of the working folder, else
// its spare copy ZTEVENTS.ZTP read in place (the interactive chart would first copy it).
std::unique_ptr<platform::DosFile> OpenEvents(BatchMachine& m, platform::PrivateFolder& temp,
                                              const std::string& asked) {
  int error = 0;
  if (!asked.empty()) {
    if (std::string why; !temp.CopyIn(asked, "EVENTS.TXT", why)) {
      Fail("cannot read the events file " + asked + ": " + why);
    }
    auto file = temp.dos().Open("EVENTS.TXT", platform::OpenMode::kInput, error);
    if (!file) Fail(chart::FaultText("cannot read the events file " + asked, error));
    return file;
  }
  for (const std::string_view name : {kEventsFile, kEventsCopyFile}) {
    if (m.dos.FindFirst(name) != platform::find_result::kFound) continue;
    auto file = m.dos.Open(name, platform::OpenMode::kInput, error);
    if (!file) Fail(chart::FaultText("cannot read " + std::string(name), error));
    return file;
  }
  return nullptr;
}

// A working folder opened for reading: its words, its options and its database.
struct OpenedFolder {
  LoadedWords loaded;
  Options options;
  std::unique_ptr<database::Database> db;
};

void OpenWorkingFolder(BatchMachine& m, const SessionRequest& request, OpenedFolder& f) {
  FileUtilities files(m.dos);
  for (const std::string_view name : {kLanguageFile, kOptionsFile}) {
    if (files.FindFile(name) != 0) {
      Fail(request.dir + " is not a working folder: " + std::string(name) +
           " is missing (zt-setup makes one)");
    }
  }
  try {
    f.loaded = LoadWordTable(m.services.screen, m.services.keyboard, m.services.clock, m.dos);
    if (!ReadOptionsFile(m.dos, f.loaded.words, f.options)) {
      Fail("ZTOPTION.DT5 in " + request.dir + " is not an options file (wrong size or unreadable)");
    }
    m.platform.screen.Clear();
    f.db = std::make_unique<database::Database>(
        database::Database::Services{m.services.screen, m.services.keyboard, m.services.clock,
                                     m.dos, m.records},
        f.loaded.words);
    f.db->DataPath = CompleteDataPath(f.options.DataPathSetting);
    f.db->ReadOnly = true;
    if (const std::string why = OpenFamily(m.dos, *f.db); !why.empty()) {
      Fail("cannot open the database of " + request.dir + ": " + why);
    }
    f.db->ReadLastPerson();
  } catch (const platform::ProgramEnd& end) {
    Fail("cannot open the working folder " + request.dir + ": " +
             (end.message.empty() ? ScreenText(m.platform.screen) : Cp437ToUtf8(end.message)),
         end.status == 0 ? 1 : end.status);
  }
}

// The place names of the rows, each looked up once.
class PlaceNames {
 public:
  explicit PlaceNames(database::Database& db) : db_(db) {}
  const std::string& Of(std::int32_t code) {
    const auto [at, added] = names_.try_emplace(code);
    if (added) at->second = PlaceName(db_, code);
    return at->second;
  }

 private:
  database::Database& db_;
  std::map<std::int32_t, std::string> names_;
};

// The rows by the walk, the layout and the events file, with the source of each row. The work
// file and a copy of the events file asked for go aside: the working folder is only read.
void BuildRows(BatchMachine& m, OpenedFolder& f, const SessionRequest& request, int rows,
               const std::set<chart::PersonYear>& left_out, PlaceNames& places, DrawnChart& drawn) {
  std::string why;
  const auto temp = platform::PrivateFolder::Make("zt-chart-", why);
  if (!temp) Fail("cannot make a temporary folder: " + why);
  platform::Dos& work_dos = temp->dos();
  chart::WorkFile work(work_dos);
  if (const int error = work.Open(); error != 0) {
    Fail(chart::FaultText("cannot open the work file", error));
  }
  chart::DatabaseFamily database_family(*f.db);
  // Every row is read through the one reader that keeps the living private.
  const chart::WhoSettings& who = drawn.settings.who;
  chart::ShownFamily family(database_family, request.living, drawn.settings.currentYear,
                            drawn.settings.rootPerson, who.bornFrom, who.bornTo);
  std::vector<chart::RowSource> sources;
  chart::Selection selection;
  int events_error = 0;
  drawn.chart.rows = chart::ChartRows(rows);
  chart::ChartBuild build{family,
                          work,
                          m.platform.screen,
                          drawn.settings,
                          f.options,
                          chart::WalkBound::kChartFull,
                          [&](chart::ChartLayout& layout) {
                            auto file = OpenEvents(m, *temp, request.eventsFile);
                            if (file) events_error = chart::AddEventLines(layout, *file);
                          },
                          &sources,
                          &left_out,
                          &selection};
  m.platform.screen.Clear();
  const chart::BuildOutcome outcome = chart::BuildChart(build, drawn.chart);
  work.CloseAndDelete();
  switch (outcome.kind) {
    case chart::BuildOutcome::kWalkFault:
    case chart::BuildOutcome::kLayoutFault:
      Fail(chart::FaultText("cannot use the work file", outcome.error));
    case chart::BuildOutcome::kLinksFault:
      Fail("cannot read the family links of the database (status " + std::to_string(outcome.error) +
           ")");
    case chart::BuildOutcome::kNoDates:
      Fail("NO DATES TO PLOT: nobody on this chart has a year of birth or death");
    case chart::BuildOutcome::kDrawn:
      break;
  }
  if (events_error != 0)
    Fail(chart::FaultText("could not read all of the events file", events_error));
  drawn.scale = outcome.scale;
  drawn.cut = outcome.cut;
  drawn.living = request.living;
  drawn.livingWithheld = static_cast<std::int64_t>(family.Withheld().size());
  drawn.livingHidden = static_cast<std::int64_t>(family.Hidden().size());
  drawn.reachedAgain.clear();
  for (const chart::Selection::Again& again : selection.reachedAgain) {
    (void)family.ReadPerson(again.code);
    if (family.LastLeftOff()) continue;
    const std::string name = TrimRight(family.PersonRecord().Get(database::Person::name));
    drawn.reachedAgain.push_back(Cp437ToUtf8(name) + " (code " + std::to_string(again.code) +
                                 ") is a descendant along two lines: numbers " + again.first +
                                 " and " + again.again);
  }
  // The title's name as the rows show it.
  (void)family.ReadPerson(drawn.settings.rootPerson);
  drawn.personName = family.LastLeftOff()
                         ? std::string("a living person")
                         : TrimRight(family.PersonRecord().Get(database::Person::name));
  // As the family wrote it, where the store has it for the name as shown (never for a name
  // cut to initials, nor for a person left out).
  drawn.personText = f.db->Spelling.PersonNameText(drawn.settings.rootPerson, drawn.personName);
  const auto place_name = [&](std::int32_t code) { return places.Of(code); };
  const auto person_name = [&](std::int32_t code, std::string_view label) {
    return f.db->Spelling.PersonNameText(code, label);
  };
  drawn.entries.clear();
  for (chart::RowSource& source : sources) {
    drawn.entries.push_back(MakeEntry(std::move(source), place_name, person_name));
  }
}

// The rows as asked. A chart of fewer rows than the most says how many rows of persons and
// events the whole chart has (the walk's own count past its bound holds each person once); a
// chart sized for the most keeps only the rows it drew, and the dotted row below them. The
// counts of the whole chart are taken from whole_cut when the caller has built it already.
void BuildAllRows(BatchMachine& m, OpenedFolder& f, const SessionRequest& request,
                  const std::set<chart::PersonYear>& left_out, PlaceNames& places,
                  DrawnChart& drawn, const chart::ChartCut* whole_cut = nullptr) {
  if (request.rows == 0 || request.rows >= chart::kMostChartRows) {
    BuildRows(m, f, request, chart::kMostChartRows, left_out, places, drawn);
    drawn.chart.rows.Keep(drawn.chart.R + 1);
    return;
  }
  BuildRows(m, f, request, request.rows, left_out, places, drawn);
  if (!drawn.cut.Any()) return;
  DrawnChart whole;
  if (whole_cut == nullptr) {
    whole.settings = drawn.settings;
    BuildRows(m, f, request, chart::kMostChartRows, left_out, places, whole);
    whole_cut = &whole.cut;
  }
  chart::ChartCut& cut = drawn.cut;
  cut.personsLeftOut = whole_cut->personsShown + whole_cut->personsLeftOut - cut.personsShown;
  cut.eventsLeftOut = whole_cut->eventsShown + whole_cut->eventsLeftOut - cut.eventsShown;
  cut.deepestFound = whole_cut->deepestFound;
}

// The chart as asked, its scale drawn without the years that the checks of the whole chart
// call impossible (unless asked for the scale of every year): a first chart finds them, and
// is the chart when there are none.
void BuildChartRows(BatchMachine& m, OpenedFolder& f, const SessionRequest& request,
                    PlaceNames& places, DrawnChart& drawn) {
  const bool whole = request.rows == 0 || request.rows >= chart::kMostChartRows;
  if (!request.scaleOfEveryYear) {
    DrawnChart probe;
    probe.settings = drawn.settings;
    SessionRequest all = request;
    all.rows = 0;
    BuildAllRows(m, f, all, {}, places, probe);
    drawn.leftOutYears = ImpossibleYears(CheckChart(probe));
    if (drawn.leftOutYears.empty() && whole) {
      drawn.chart = std::move(probe.chart);
      drawn.scale = probe.scale;
      drawn.cut = probe.cut;
      drawn.entries = std::move(probe.entries);
      drawn.personName = std::move(probe.personName);
      drawn.living = probe.living;
      drawn.livingWithheld = probe.livingWithheld;
      drawn.livingHidden = probe.livingHidden;
      drawn.reachedAgain = std::move(probe.reachedAgain);
      return;
    }
    // With no years left out, the first chart is the whole chart a cut one counts against.
    if (drawn.leftOutYears.empty()) {
      BuildAllRows(m, f, request, drawn.leftOutYears, places, drawn, &probe.cut);
      return;
    }
  }
  BuildAllRows(m, f, request, drawn.leftOutYears, places, drawn);
}

// The files the chart was read from, as host paths: an output written over one would destroy
// what the chart was made of.
std::vector<std::string> ReadFiles(BatchMachine& m, const database::Database& db,
                                   const SessionRequest& request) {
  std::vector<std::string> paths;
  for (const std::string_view name : {kLanguageFile, kOptionsFile, kEventsFile, kEventsCopyFile}) {
    paths.push_back(m.dos.HostPath(name));
  }
  for (std::size_t i = 0; i < database::kFileLayouts.size(); ++i) {
    const std::string name(database::kFileLayouts[i].file_name);
    paths.push_back(m.dos.HostPath(db.DataPath + name));
    if (!db.SetPath.empty()) paths.push_back(m.dos.HostPath(db.FilePath(i)));  // read aside
  }
  if (!request.eventsFile.empty()) paths.push_back(request.eventsFile);
  return paths;
}

// A person's line of a list as a chart would show them: the name as written and the dates as
// stored, read through the reader that keeps the living private; none for a person it leaves
// off.
std::optional<PersonLine> LineOf(chart::FamilyReader& family, database::Database& db,
                                 std::int32_t code) {
  if (family.ReadPerson(code) != chart::kStatOk || family.LastLeftOff()) return std::nullopt;
  const database::Person& p = family.PersonRecord();
  PersonLine line;
  line.code = code;
  line.name = db.Spelling.PersonNameText(code, TrimRight(p.Get(database::Person::name)));
  line.born = Cp437ToUtf8(Trim(p.Get(database::Person::birthDate)));
  line.died = Cp437ToUtf8(Trim(p.Get(database::Person::deathDate)));
  return line;
}

// A folder opened for a look-up, not a chart, its people shown as a chart in mode shows them.
struct LookUp {
  LookUp(const std::string& dir, chart::LivingMode mode) : m(Folder(dir)) {
    SessionRequest request;
    request.dir = dir;
    OpenWorkingFolder(m, request, f);
    family = std::make_unique<chart::DatabaseFamily>(*f.db);
    const int year = WholeNumber(std::string_view(m.platform.clock.Date()).substr(6, 4));
    shown = std::make_unique<chart::ShownFamily>(*family, mode, year, 0);
  }
  ~LookUp() {
    if (f.db) f.db->CloseDatabase();
  }
  LookUp(const LookUp&) = delete;
  LookUp& operator=(const LookUp&) = delete;
  static std::string Folder(const std::string& dir) {
    std::error_code ec;
    const fs::path path = fs::absolute(dir, ec);
    if (ec || !fs::is_directory(path, ec)) Fail(dir + " is not a folder");
    return path.string();
  }
  std::optional<PersonLine> Line(std::int32_t code) { return LineOf(*shown, *f.db, code); }
  void Add(std::vector<PersonLine>& lines, std::int32_t code) {
    if (std::optional<PersonLine> line = Line(code)) lines.push_back(std::move(*line));
  }
  BatchMachine m;
  OpenedFolder f;
  std::unique_ptr<chart::DatabaseFamily> family;
  std::unique_ptr<chart::ShownFamily> shown;
};

}  // namespace

DrawnChart DrawBatchChart(const SessionRequest& request) {
  std::error_code ec;
  const fs::path dir = fs::absolute(request.dir, ec);
  if (ec || !fs::is_directory(dir, ec)) Fail(request.dir + " is not a folder");
  BatchMachine m(dir.string());
  OpenedFolder f;
  OpenWorkingFolder(m, request, f);
  database::Database& db = *f.db;

  DrawnChart drawn;
  drawn.dataDir = m.dos.HostPath(db.DataPath.empty() ? "." : db.DataPath);
  drawn.date = request.today.empty() ? m.platform.clock.Date() : request.today;
  drawn.settings.currentYear = WholeNumber(std::string_view(drawn.date).substr(6, 4));
  chart::ApplyAnswers(request.answers, drawn.settings);
  drawn.settings.who = request.who;
  const std::int32_t highest = db.XCODE;
  if (request.who.kind == chart::WhoSettings::Kind::kPeople) {
    drawn.settings.who.people.clear();
    for (const std::string& answer : request.peopleAnswers) {
      drawn.settings.who.people.push_back(
          ChoosePerson(m, db, f.options, f.loaded.words, request, answer, highest));
    }
    if (drawn.settings.who.people.empty()) Fail("no people given", 2);
    drawn.settings.rootPerson = drawn.settings.who.people.front();
    // The same person given twice is charted once, and counted once in the title.
    const std::set<std::int32_t> distinct(drawn.settings.who.people.begin(),
                                          drawn.settings.who.people.end());
    drawn.peopleAsked = static_cast<int>(distinct.size());
  } else {
    drawn.settings.rootPerson =
        ChoosePerson(m, db, f.options, f.loaded.words, request, request.person, highest);
  }
  PlaceNames places(db);
  BuildChartRows(m, f, request, places, drawn);
  drawn.lineEnd = f.options.LineEnd;
  drawn.birthMark = f.options.BirthMarkChar;
  drawn.lifeLine = f.options.LifeLineChar;
  drawn.readFiles = ReadFiles(m, db, request);
  db.CloseDatabase();
  return drawn;
}

}  // namespace zt::render

namespace zt::render {

std::vector<PersonLine> FindPeople(const std::string& dir, const std::string& answer,
                                   std::size_t most, chart::LivingMode living,
                                   std::string* nobody) {
  LookUp l(dir, living);
  database::Database& db = *l.f.db;
  const std::int32_t highest = db.XCODE;
  std::vector<PersonLine> lines;
  const std::string trimmed = TrimRight(answer);
  if (trimmed.empty() || trimmed.size() > 40) return lines;
  std::int32_t code = chart::PersonCodeAnswer(trimmed, highest);
  const bool lettered = trimmed.find_first_not_of("0123456789 +-.") != std::string::npos;
  if (code == 0 && (chart::IsNameAnswer(trimmed, highest) || lettered)) {
    const database::FoundPeople people =
        FindByName(l.m, db, l.f.options, l.f.loaded.words, trimmed);
    for (const std::int32_t found : people.codes) {
      if (lines.size() >= most) break;
      l.Add(lines, found);
    }
    if (lines.empty() && nobody != nullptr) *nobody = NobodyFound(people);
    return lines;
  }
  if (code >= 1 && code <= highest) {
    l.Add(lines, code);
  } else if (nobody != nullptr) {
    *nobody = "there is no person " + Cp437ToUtf8(trimmed) + " (the codes run from 1 to " +
              std::to_string(highest) + ")";
  }
  return lines;
}

PersonFacts ReadPersonFacts(const std::string& dir, std::int32_t code, chart::LivingMode living) {
  LookUp l(dir, living);
  database::Database& db = *l.f.db;
  if (code < 1 || code > db.XCODE) {
    Fail("there is no person " + std::to_string(code) + " (the codes run from 1 to " +
         std::to_string(db.XCODE) + ")");
  }
  PersonFacts facts;
  std::optional<PersonLine> line = l.Line(code);
  if (!line)
    Fail("there is no person " + std::to_string(code) + " to show: the living are not shown");
  facts.person = std::move(*line);
  // What the chart may show of them: a living person's places and dates are withheld.
  const database::Person person = l.shown->PersonRecord();
  facts.reference = Cp437ToUtf8(Trim(person.Get(database::Person::reference)));
  for (std::size_t i = 0; i < database::Person::placeCodes.count; ++i) {
    const std::string place = PlaceName(db, person.Code(database::Person::placeCodes, i));
    if (!place.empty()) facts.places.push_back(place);
  }
  if (const std::int32_t parents = person.Code(database::Person::parentsMarriage); parents > 0) {
    db.XCODE = parents;
    db.ReadMarriage();
    if (db.STAT == 0) {
      const database::Marriage m = db.MarriageRecord;
      for (const auto field : {database::Marriage::husbandCode, database::Marriage::wifeCode}) {
        if (const std::int32_t parent = m.Code(field); parent > 0) {
          l.Add(facts.parents, parent);
        }
      }
    }
  }
  // Neither the spouses nor the children have a key of their own: the marriages and then the
  // people are read through once.
  std::set<std::int32_t> marriages;
  std::vector<std::int32_t> spouses;
  const auto read_through = [&](database::DatabaseFile& file, std::span<char> record,
                                std::size_t length, const auto& take) {
    file.key = EncodeCode(0);
    file.length = static_cast<std::int16_t>(length);
    db.Call(platform::record_op::kGetGreaterOrEqual, file, record, 0);
    while (db.STAT == 0) {
      take();
      file.length = static_cast<std::int16_t>(length);
      db.Call(platform::record_op::kGetNext, file, record, 0);
    }
  };
  read_through(db.MarriageFile, db.MarriageRecord.Span(), database::Marriage::kLength, [&] {
    const database::Marriage& m = db.MarriageRecord;
    const std::int32_t husband = m.Code(database::Marriage::husbandCode);
    const std::int32_t wife = m.Code(database::Marriage::wifeCode);
    if (husband != code && wife != code) return;
    marriages.insert(m.Code(database::Marriage::code));
    const std::int32_t other = husband == code ? wife : husband;
    if (other > 0) spouses.push_back(other);
  });
  std::vector<std::int32_t> children;
  if (!marriages.empty()) {
    read_through(db.PersonFile, db.PersonRecord.Span(), database::Person::kLength, [&] {
      if (marriages.contains(db.PersonRecord.Code(database::Person::parentsMarriage))) {
        children.push_back(db.PersonRecord.Code(database::Person::code));
      }
    });
  }
  for (const std::int32_t spouse : spouses) l.Add(facts.spouses, spouse);
  for (const std::int32_t child : children) l.Add(facts.children, child);
  return facts;
}

}  // namespace zt::render
