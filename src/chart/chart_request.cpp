// One chart request.
#include "chart/chart_request.h"

#include <algorithm>
#include <cstdint>

#include "chart/chart_layout.h"
#include "chart/events_file.h"
#include "chart/family_links.h"
#include "chart/family_reader.h"
#include "chart/fault_message.h"
#include "chart/selection.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"

namespace zt::chart {
namespace {

// The common exit: however the request ends (an answer, a failure, an exception on its way
// to main), the work file is closed and deleted.
class WorkFileExit {
 public:
  explicit WorkFileExit(WorkFile& work) : work_(work) {}
  ~WorkFileExit() { work_.CloseAndDelete(); }
  // A copy would hold the same work file, which would then be closed and deleted twice.
  WorkFileExit(const WorkFileExit&) = delete;
  WorkFileExit& operator=(const WorkFileExit&) = delete;

 private:
  WorkFile& work_;
};

// The pointer to member names the answer a prompt belongs to, so one loop can both take the
// default from that field and store the reply in it.
struct OptionPrompt {
  int row;
  std::string_view text;
  std::string ChartAnswers::*answer;
};

// Asked in this order, below the person question on row 5. Each text starts at column 3 and its
// field at column 70, so a text longer than 67 characters would run into the field.
constexpr OptionPrompt kOptionPrompts[] = {
    {7, "1=name in left column   2=name with line   ", &ChartAnswers::nameStyle},
    {8, "Print birth and death year for each person? ", &ChartAnswers::showYears},
    {9, "Print dots in all columns? ", &ChartAnswers::showDots},
    {10, "How many years per space?  1=wide chart  3=normal", &ChartAnswers::yearsPerSpace},
    {11, "Include people and events from file ZTEVENTS.TXT?   Y or N ",
     &ChartAnswers::includeEvents},
};

}  // namespace

ChartRequest::ChartRequest(Services platform, const Options& options, FieldEditor& editor,
                           FamilyReader& family, PersonChooser& chooser, ChartOutput& output)
    : platform_(platform),
      options_(options),
      editor_(editor),
      family_(family),
      chooser_(chooser),
      output_(output),
      channel_(platform.dos),
      work_(platform.dos) {}

// The inner block makes the guard delete the work file before the print job is closed and its
// messages wait on the clock. The guard exists before the file is opened, so CloseAndDelete also
// runs for a request that stopped earlier. A request given up halfway still reaches
// FinishPrinterJob; one that ends in an exception does not.
void ChartRequest::Run(ChartShellState& state) {
  {
    WorkFileExit exit(work_);
    RunSteps(state);
  }
  FinishPrinterJob();
}

// A file or screen channel is left open here; OpenChannel closes it at the start of the next
// request.
void ChartRequest::FinishPrinterJob() {
  // A printer port here is a print job that only prints once it is closed: hand it on now
  // rather than at the next chart, and say where it went.
  if (channel_.Name() != "LPT1:" && channel_.Name() != "LPT2:") return;
  platform::Screen& screen = platform_.screen;
  if (const int error = channel_.Close(); error != 0) {
    ReportFault(screen, platform_.clock, "Cannot finish the print job", error);
    return;
  }
  if (const std::string note = platform_.dos.LastPrinterNote(); !note.empty()) {
    screen.LineEnd();
    screen.Print(note);
    screen.LineEnd();
    platform_.clock.Wait(2);
  }
}

// Each early return just ends the request, since Run does the cleaning up. The channel comes first
// because its file dialogue uses the whole screen; the chart's own title and questions are drawn
// afterwards.
void ChartRequest::RunSteps(ChartShellState& state) {
  platform::Screen& screen = platform_.screen;
  // The last request's chart and settings stay readable until this point. Clearing them before the
  // first question means that an abandoned request leaves no old rows behind.
  chart_.rows.Clear();
  chart_.R = chart_.L = 0;
  settings_ = ChartSettings{};
  const std::string date = platform_.clock.Date();
  // The year is the seventh to tenth characters, as in "03-15-1994", which gives 1994. A date
  // shorter than ten characters is replaced by an empty text, because substr throws when it starts
  // past the end. The view points into date, which therefore has to be a named variable.
  settings_.currentYear =
      WholeNumber(date.size() >= 10 ? std::string_view(date).substr(6, 4) : std::string_view{});
  // Set before OpenChannel, which replaces it when the destination is the screen.
  lineEnd_ = options_.LineEnd;

  if (!OpenChannel(state)) return;
  screen.Clear();
  screen.PrintAt(2, 32, "Timeline Chart");
  if (const int error = work_.Open(); error != 0) {
    screen.Locate(4, 1);
    ReportFault(screen, platform_.clock, "Cannot open the work file ZTTEMPAH.DAT", error);
    return;
  }
  if (!AskPerson(state)) return;
  if (!AskOptions()) return;
  Draw(state);
}

// Returns false when the request should end: the file dialogue was left or a device could not be
// opened. "D" is the screen, "A" and "B" ask for a file, and whatever else the destination holds
// goes to the printer.
bool ChartRequest::OpenChannel(ChartShellState& state) {
  platform::Screen& screen = platform_.screen;
  (void)channel_.Close();  // the last chart's output was checked when it was written
  const std::string& destination = state.OutputDestination;
  if (destination == "D") {
    lineEnd_ = "\r";
    // Nothing is written to the screen channel (the viewer draws the chart itself), so a
    // screen device that cannot be opened costs nothing.
    (void)channel_.Open("SCRN:", platform::OpenMode::kOutput);
    return true;
  }
  if (destination == "A" || destination == "B") return FileDialogue(state);
  const std::string_view port = options_.PrinterPort == 2 ? "LPT2:" : "LPT1:";
  if (const int error = channel_.Open(port, platform::OpenMode::kOutput); error != 0) {
    screen.Clear();
    ReportFault(screen, platform_.clock,
                std::string("Cannot open the printer ") + std::string(port), error);
    return false;
  }
  return true;
}

// Asks until a name can be written to. A blank name leaves the dialogue, and so does a failure to
// open NUL:, while other failures ask again.
bool ChartRequest::FileDialogue(ChartShellState& state) {
  platform::Screen& screen = platform_.screen;
  platform::Dos& dos = platform_.dos;
  std::string problem;  // why the last name could not be used, shown under the field
  for (;;) {
    screen.Clear();
    screen.LineEnd();
    screen.Print(" Output will go to file: ");
    if (!problem.empty()) screen.PrintAt(4, 1, problem);
    // The label printed on row 2 is 25 characters long, so the field begins right after it at
    // column 26.
    editor_.Edit(2, 26, FitWidth(state.OutputFileName, 21));
    // Stored before it is checked, so a rejected name is offered again for correction, and a good
    // one is offered at the next request.
    state.OutputFileName = editor_.EditText;
    const std::string name = TrimRight(state.OutputFileName);
    if (name.empty()) return false;
    problem.clear();
    // Handled ahead of the file search because NUL is a device, not a file to be found or created.
    if (Upper(name) == "NUL") {
      if (const int error = channel_.Open("NUL:", platform::OpenMode::kOutput); error != 0) {
        screen.Locate(4, 1);
        ReportFault(screen, platform_.clock, "Cannot open NUL:", error);
        return false;
      }
      return true;
    }
    const int found = dos.FindFirst(name);
    if (found == platform::find_result::kNoSuchPath) {
      screen.Beep();
      continue;
    }
    int error = 0;
    // A name that is not found is created first and closed again. An existing file skips this step
    // and goes straight to append, so its contents are kept and the new chart follows them.
    if (found != platform::find_result::kFound) {
      auto created = dos.Open(name, platform::OpenMode::kOutput, error);
      if (created) {
        error = created->Close();
      } else if (error == 0) {
        // No file and no error code would otherwise pass for success, so a fault is put in its
        // place.
        error = platform::dos_error::kPathFileAccess;
      }
    }
    if (error == 0) error = channel_.Open(name, platform::OpenMode::kAppend);
    if (error == 0) return true;
    // A folder that may not be written, a full disk: say so, and let the person give
    // another name (or none, to leave).
    screen.Beep();
    problem = FaultText("Cannot write to " + name, error);
  }
}

// Takes a person code or a name. The question is repeated when the chooser returns 0; a blank
// answer or a code out of range ends the request.
bool ChartRequest::AskPerson(const ChartShellState& state) {
  platform::Screen& screen = platform_.screen;
  for (;;) {
    // The 40 blanks wipe the previous answer when the question is asked again.
    screen.PrintAt(5, 2, state.ChartVerb + " ancestors of" + std::string(40, ' '));
    editor_.Edit(5, 26, std::string(40, ' '));
    const std::string answer = TrimRight(editor_.EditText);
    if (answer.empty()) return false;
    const std::int32_t highest = state.NextPersonNumber - 1;
    std::int32_t n = PersonCodeAnswer(answer, highest);
    if (n == 0 && IsNameAnswer(answer, highest)) {
      n = chooser_.ChoosePersonByName(answer);
      if (n == 0) continue;
    }
    // A person picked by name passes the same range check as a typed code. An answer of one or two
    // characters that gives no code is not looked up as a name, so it ends here with a beep.
    if (n < 1 ||
        static_cast<std::int64_t>(n) > static_cast<std::int64_t>(state.NextPersonNumber) - 1) {
      screen.Beep();
      return false;
    }
    settings_.rootPerson = n;
    return true;
  }
}

std::int32_t PersonCodeAnswer(std::string_view answer, std::int32_t highest) {
  // As many characters as the highest code has digits, five at least: in a database of more
  // than 99,999 people "957228" is person 957228, not 95722.
  std::size_t digits = 1;
  // With 957228 as the highest code this counts six digits; with 42 it counts two, and the minimum
  // of five applies. A highest code of 0 leaves the count at one, so five again.
  for (std::int32_t rest = highest; rest >= 10; rest /= 10) ++digits;
  return DecimalAnswer(answer.substr(0, std::max<std::size_t>(5, digits)));
}

bool IsNameAnswer(std::string_view answer, std::int32_t highest) {
  return PersonCodeAnswer(answer, highest) == 0 && answer.size() > 2;
}

// An unclear answer falls to a fixed side: years are shown unless the answer is N, while dots and
// events need a Y. The scale starts at column 50 with years and at 41 without them.
void ApplyAnswers(const ChartAnswers& answers, ChartSettings& settings) {
  settings.nameStyle = answers.nameStyle == "2" ? 2 : 1;
  const bool no_years = Upper(answers.showYears) == "N";
  settings.showYears = no_years ? 0 : 1;
  settings.axisStart = no_years ? 41 : 50;
  settings.showDots = Upper(answers.showDots) == "Y" ? 1 : 0;
  // 1, 2 and 3 are kept; 0, 4 or 12 become 3.
  const std::int32_t per_space = DecimalAnswer(answers.yearsPerSpace);
  settings.yearsPerSpace = per_space < 1 || per_space > 3 ? 3 : per_space;
  settings.includeEvents = Upper(answers.includeEvents) == "Y" ? 1 : 0;
}

// The reverse of ApplyAnswers: applying the result gives the same option values again. The start
// of the scale has no answer of its own, as it follows from showYears.
ChartAnswers AnswersOf(const ChartSettings& settings) {
  ChartAnswers answers;
  answers.nameStyle = settings.nameStyle == 2 ? "2" : "1";
  answers.showYears = settings.showYears == 1 ? "Y" : "N";
  answers.showDots = settings.showDots == 1 ? "Y" : "N";
  answers.yearsPerSpace = std::to_string(settings.yearsPerSpace);
  answers.includeEvents = settings.includeEvents == 1 ? "Y" : "N";
  return answers;
}

// The replies are collected apart and applied after the last prompt, so quitting midway leaves the
// settings untouched. The defaults are the fixed ones, not the replies of the previous request.
bool ChartRequest::AskOptions() {
  platform::Screen& screen = platform_.screen;
  const ChartAnswers defaults;
  ChartAnswers answers;
  for (const OptionPrompt& prompt : kOptionPrompts) {
    screen.PrintAt(prompt.row, 3, prompt.text);
    screen.LineEnd();
    editor_.Edit(prompt.row, 70, defaults.*prompt.answer);
    if (editor_.EditResult == edit_result::kQuit) return false;
    answers.*prompt.answer = editor_.EditText;
  }
  ApplyAnswers(answers, settings_);
  return true;
}

namespace {

// The ancestors: the bounded walk into the work file, then the layout reading it back.
BuildOutcome BuildAncestors(const ChartBuild& build, ChartLayout& layout, Chart& chart) {
  AncestorWalk walk(build.family, build.screen, build.work);
  // Both limits have to be set before Collect, which does the walk.
  walk.leftOut = build.leftOutYears;
  walk.maxGeneration = build.settings.who.generations;
  if (const int error = walk.Collect(build.settings.rootPerson, build.settings.currentYear,
                                     build.bound, chart.rows.LastRow());
      error != 0) {
    return {BuildOutcome::kWalkFault, error, {}, {}};
  }
  if (!layout.FixYearRange(walk.gathered)) return {BuildOutcome::kNoDates, 0, {}, {}};
  layout.DrawScale();
  if (const int error =
          LayOutPersons(layout, build.work, walk.entryCount, build.family, build.screen);
      error != 0) {
    return {BuildOutcome::kLayoutFault, error, {}, {}};
  }
  // Added to the layout's own count: people the walk did not pass on and people the layout had no
  // room for are both left out.
  layout.cut.personsLeftOut += walk.stats.beyond;
  layout.cut.deepestFound = std::max(walk.stats.deepestGeneration, layout.cut.deepestShown);
  return {};
}

// Any other selection: the family links read once, the selection made from them, its years
// gathered, then its rows.
BuildOutcome BuildSelection(const ChartBuild& build, ChartLayout& layout, Selection* told) {
  const ChartSettings& settings = build.settings;
  // Presented at once, so that the message is visible while the family is being read.
  build.screen.PrintAt(12, 1, "Please wait - reading the family");
  build.screen.Present();
  Selection selection;
  if (settings.who.kind == WhoSettings::Kind::kPeople) {
    // A list of people needs no relationships, so the family links are not read and an empty set
    // is passed.
    selection = Select(settings.who, settings.rootPerson, FamilyLinks{});
  } else {
    FamilyLinks links;
    if (const int stat = links.Read(build.family); stat != 0) {
      return {BuildOutcome::kLinksFault, stat, {}, {}};
    }
    selection = Select(settings.who, settings.rootPerson, links);
  }
  const GatheredYears gathered =
      GatherSelection(selection, build.family, settings.currentYear, build.leftOutYears);
  if (!layout.FixYearRange(gathered)) return {BuildOutcome::kNoDates, 0, {}, {}};
  layout.DrawScale();
  LayOutSelection(layout, selection, build.family, build.screen);
  // Moved out last, because the layout above still reads the selection. After a failure the
  // caller's copy is unchanged.
  if (told) *told = std::move(selection);
  return {};
}

}  // namespace

// Rows go into the chart as they are laid out, but R and L are set at the end. After a failure the
// chart may hold some rows without matching counts, so callers should use it only when the outcome
// is kDrawn.
BuildOutcome BuildChart(const ChartBuild& build, Chart& chart) {
  ChartLayout layout(chart.rows, build.settings, build.options);
  layout.sources = build.sources;
  {
    // One read of the family for the walk and the layout; the events file, the messages and
    // their waits come after it.
    const ChartReads reads(build.family);
    const BuildOutcome drawn = build.settings.who.kind == WhoSettings::Kind::kAncestors
                                   ? BuildAncestors(build, layout, chart)
                                   : BuildSelection(build, layout, build.selection);
    if (drawn.kind != BuildOutcome::kDrawn) return drawn;
  }
  if (build.settings.includeEvents == 1 && build.events) build.events(layout);
  // Read after the events step, so that the rows it added are counted.
  chart.R = layout.counter.R();
  chart.L = layout.L;
  BuildOutcome outcome;
  outcome.scale =
      ChartScale{layout.firstYear, layout.lastYear, layout.axisStart, layout.yearsPerSpace};
  outcome.cut = layout.cut;
  return outcome;
}

void ChartRequest::Draw(const ChartShellState& state) {
  platform::Screen& screen = platform_.screen;
  // Filled by position, so the order must match the fields of ChartBuild. The three null pointers
  // mean that this request wants no row sources, leaves out no years and does not ask who was
  // selected.
  ChartBuild build{
      family_,
      work_,
      screen,
      settings_,
      options_,
      bound_,
      [&](ChartLayout& layout) { AddEvents(layout, platform_.dos, screen, platform_.clock); },
      nullptr,
      nullptr,
      nullptr};
  const BuildOutcome outcome = BuildChart(build, chart_);
  switch (outcome.kind) {
    case BuildOutcome::kWalkFault:
      screen.LineEnd();
      ReportFault(screen, platform_.clock, "Cannot use the work file ZTTEMPAH.DAT", outcome.error);
      return;
    case BuildOutcome::kNoDates:
      screen.Beep();
      screen.Print("NO DATES TO PLOT");
      platform_.clock.Wait(5);
      return;
    case BuildOutcome::kLayoutFault:
      ReportFault(screen, platform_.clock, "Cannot read the work file ZTTEMPAH.DAT", outcome.error);
      return;
    case BuildOutcome::kLinksFault:
      ReportFault(screen, platform_.clock, "Cannot read the family", outcome.error);
      return;
    case BuildOutcome::kDrawn:
      break;
  }
  // The context refers to members of this request and to the shell's state, so it is valid for the
  // length of this call and must not be kept by the output stage.
  output_.Run(ChartOutputContext{chart_, channel_, lineEnd_, state.OutputDestination, &settings_});
}

}  // namespace zt::chart
