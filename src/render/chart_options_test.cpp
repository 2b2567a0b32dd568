// zt-chart's command line: the answers each option gives, the refusals, and --help made from
// the same table the parser reads.
#include "render/chart_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace zt::render {
namespace {

// Takes the words by value, so a test can write a braced list in the call. The vector holds them
// while ParseChartArgs looks at them through its span, and the answers land in the caller's out.
std::string Parse(std::vector<std::string_view> args, ChartArgs& out) {
  return ParseChartArgs(args, out);
}

TEST(ChartOptions, FlagsAreTheDialogueAnswersGivenInAdvance) {
  ChartArgs a;
  // The list mixes the forms a user may type: a value as the next word (--style left), a value
  // joined by an equals sign (--scale=1), and PERSON standing between options.
  ASSERT_EQ(Parse({"--style", "left", "--no-years", "--no-dots", "--scale=1", "--no-events", "12",
                   "-o", "x.txt"},
                  a),
            "");
  // Answers are kept as the text the dialogue would have received, not as numbers or booleans: the
  // word left becomes "1", and --no-years becomes "N".
  EXPECT_EQ(a.session.answers.nameStyle, "1");
  EXPECT_EQ(a.session.answers.showYears, "N");
  EXPECT_EQ(a.session.answers.showDots, "N");
  EXPECT_EQ(a.session.answers.yearsPerSpace, "1");
  EXPECT_EQ(a.session.answers.includeEvents, "N");
  EXPECT_EQ(a.session.person, "12");

  // The defaults are those of the dialogue's fields; a later flag wins.
  ChartArgs d;
  ASSERT_EQ(Parse({"--no-years", "--years", "/ROOT", "-o", "-"}, d), "");
  const chart::ChartAnswers defaults;
  // Compared with a fresh ChartAnswers instead of a literal, so a changed default does not break
  // the test. The years are checked against a plain "Y" because --years has written that itself.
  EXPECT_EQ(d.session.answers.nameStyle, defaults.nameStyle);
  EXPECT_EQ(d.session.answers.showYears, "Y");
  EXPECT_EQ(d.session.answers.includeEvents, defaults.includeEvents);
  EXPECT_EQ(d.session.person, "/ROOT");
}

// CP437's own letters stay; any other is written as the import writes it, transliterated or
// given its closest letters. Only bytes that are not UTF-8 are refused.
TEST(ChartOptions, ANameIsTakenToTheDatabaseCodePageAsTheImportTakesIt) {
  // A hex escape runs on for as long as hex digits follow. In m\x81ller the l ends it, but a new
  // case with a letter from a to f straight after the escape needs its literal split in two.
  const struct {
    const char* given;
    const char* person;
  } cases[] = {
      {"? müller", "? m\x81ller"}, {"? MÜLLER", "? M\x9ALLER"}, {"? wałęsa", "? walesa"},
      {"? Орлов", "? Orlov"},      {"Γιώργος ?", "Giorgos ?"},  {"? 山本", "? Shan Ben"},
      {"/I0001", "/I0001"},
  };
  for (const auto& c : cases) {
    ChartArgs a;
    // ASSERT ends the whole test at the first refusal, since person means nothing after one; the
    // EXPECT below lets the remaining cases run.
    ASSERT_EQ(Parse({c.given, "-o", "-"}, a), "") << c.given;
    EXPECT_EQ(a.session.person, c.person) << c.given;
  }
  ChartArgs b;
  // The bytes FF and FE cannot occur anywhere in UTF-8, so this input fails whatever the code page
  // could hold.
  EXPECT_EQ(Parse({"\xff\xfe", "-o", "-"}, b), "PERSON is not UTF-8");
}

TEST(ChartOptions, RefusalsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view says;
  };
  // A row about a bad value also gives a person and an output, so the refusal cannot come from
  // their absence. The numbers lie outside the accepted ranges (--rows refuses both -5 and 10001),
  // and 3x shows that a number with anything after it is refused whole.
  const Case cases[] = {
      {{"-o", "x.txt"}, "no PERSON"},
      {{"1"}, "no output"},
      {{"1", "-o", "x.docx"}, "not known"},
      {{"1", "-o", "x"}, "not known"},
      {{"1", "2", "-o", "-"}, "one PERSON only"},
      {{"1", "-o", "-", "--scale", "0"}, "--scale"},
      {{"1", "-o", "-", "--scale", "3x"}, "--scale"},
      {{"1", "-o", "-", "--width", "9"}, "--width"},
      {{"1", "-o", "-", "--rows", "10001"}, "--rows"},
      {{"1", "-o", "-", "--rows", "-5"}, "--rows"},
      {{"1", "-o", "-", "--style", "right"}, "--style"},
      {{"1", "-o", "-", "--encoding", "latin1"}, "--encoding"},
      {{"1", "-o", "-", "--format", "doc"}, "--format"},
      {{"1", "-o", "-", "--first=yes"}, "takes no value"},
      {{"1", "-o"}, "needs a value"},
      {{"1", "-o", "-", "--colour"}, "unknown option --colour"},
      // Options a format cannot honour.
      {{"1", "-o", "x.png", "--landscape"}, "--landscape is for pdf output, not png"},
      {{"1", "-o", "x.svg", "--dpi", "200"}, "--dpi is for png output, not svg"},
      {{"1", "-o", "-", "--paper", "a3"}, "--paper is for pdf output, not txt"},
      {{"1", "-o", "x.pdf", "--width", "80"}, "--width is for txt output, not pdf"},
      {{"1", "-o", "x.html", "--one-page"}, "--one-page is for pdf output, not html"},
      {{"1", "-o", "x.pdf", "--landscape", "--portrait"}, "not both"},
      {{"1", "--print", "--format", "png"}, "--format png cannot be printed"},
  };
  for (const Case& c : cases) {
    ChartArgs a;
    const std::string error = ParseChartArgs(c.args, a);
    // Only a fragment has to appear, so a message can be reworded around it. A command line
    // wrongly accepted fails here too, because no fragment is found in an empty text.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.says << ": " << error;
  }
}

// What a format's options are given with: its own output, or the PDF that --print sends.
TEST(ChartOptions, AFormatsOptionsGoWithItsOutput) {
  // With --print there are two outputs to honour. In the row with x.png, --landscape belongs to
  // the printed PDF and --dpi to the picture, so both are taken; printing alone needs no -o.
  const std::vector<std::vector<std::string_view>> taken = {
      {"1", "-o", "x.pdf", "--landscape", "--paper", "a3", "--one-page"},
      {"1", "-o", "x.png", "--dpi", "200"},
      {"1", "-o", "-", "--width", "80", "--encoding", "cp437"},
      {"1", "--print", "--landscape"},
      {"1", "--print", "-o", "x.png", "--landscape", "--dpi", "150"},
      {"1", "--print", "--format", "pdf"},
  };
  for (const auto& args : taken) {
    ChartArgs a;
    // The failure label reads args[2], so a row added above must have at least three words.
    EXPECT_EQ(ParseChartArgs(args, a), "") << args[2] << " " << args.back();
  }
}

TEST(ChartOptions, FormatComesFromTheFlagOrTheName) {
  struct Case {
    std::string output, format, expected;
  };
  // The extension is matched without regard to letter case, --format outranks the name, and "-"
  // means txt. In dir.json/chart the dot belongs to the folder, so the file has no extension and
  // the answer is empty.
  const Case cases[] = {{"chart.txt", "", "txt"}, {"a/CHART.CSV", "", "csv"},
                        {"x.json", "", "json"},   {"-", "", "txt"},
                        {"x.txt", "csv", "csv"},  {"dir.json/chart", "", ""},
                        {"chart", "", ""}};
  // The fields are set directly, without the parser, so a name that gives no format can be tried;
  // ParseChartArgs would refuse it.
  for (const Case& c : cases) {
    ChartArgs a;
    a.output = c.output;
    a.format = c.format;
    EXPECT_EQ(OutputFormat(a), c.expected) << c.output;
  }
}

// Every option the help lists is one the parser takes, and the other way round.
TEST(ChartOptions, HelpAndParserShareOneTable) {
  const std::string help = ChartUsage();
  for (const OptionSpec& spec : ChartOptionTable()) {
    // Rebuilds the start of the option's help line exactly as ChartUsage must lay it out: two
    // spaces, the name, then a comma and the alias, then the argument. A change of layout there
    // must be made here too.
    std::string shown = "  " + std::string(spec.name);
    if (!spec.alias.empty()) shown += ", " + std::string(spec.alias);
    if (!spec.argument.empty()) shown += " " + std::string(spec.argument);
    EXPECT_NE(help.find(shown), std::string::npos) << spec.name;
    EXPECT_NE(help.find(spec.help), std::string::npos) << spec.name;
    ChartArgs a;
    // An option for one format, with an output of that format; the people chosen one by one
    // take the place of PERSON.
    const std::string out = spec.format.empty() ? "-" : "chart." + std::string(spec.format);
    const bool people = spec.name == "--people" || spec.name == "--people-file";
    // These are views into out, and later into value, so both strings are declared in the loop
    // body and outlive the parse.
    std::vector<std::string_view> args{"1", "-o", out, spec.name};
    if (people) args.erase(args.begin());
    // The first choice an option shows is a value it takes.
    std::string value(spec.argument.substr(0, spec.argument.find('|')));
    // Placeholders are swapped for real values, and 100 must lie in the range of every option that
    // shows N. A placeholder not listed here is passed on as it stands, so a new one that its
    // option would refuse needs a line of its own.
    if (value == "N" || value == "[N]") value = "100";
    if (value == "A,B,...") value = "1,2";
    if (value == "YEAR") value = "1900";
    if (value == "OUT") value = "-";
    if (!spec.argument.empty()) args.push_back(value);
    EXPECT_EQ(ParseChartArgs(args, a), "") << spec.name;
  }
  // The other direction: an option line is known by a newline, two spaces and a dash. The name
  // starts three characters on, at the dash, and stops at a space, comma or newline, so "--help,
  // -h" yields --help.
  for (std::size_t at = help.find("\n  -"); at != std::string::npos;
       at = help.find("\n  -", at + 1)) {
    const std::size_t end = help.find_first_of(" ,\n", at + 3);
    const std::string name = help.substr(at + 3, end - at - 3);
    bool known = false;
    for (const OptionSpec& spec : ChartOptionTable()) known = known || spec.name == name;
    EXPECT_TRUE(known) << name;
  }
}

// -h is --help, as every program of the suite takes it.
TEST(ChartOptions, ShortHelpIsHelp) {
  for (std::string_view name : {"-h", "--help"}) {
    ChartArgs a;
    const std::vector<std::string_view> args{name};
    // Neither PERSON nor an output is given, so asking for help must lift the demand for both.
    EXPECT_EQ(ParseChartArgs(args, a), "") << name;
    EXPECT_TRUE(a.help) << name;
  }
  ChartArgs a;
  const std::vector<std::string_view> args{"-h=1"};
  // The alias keeps the rules of its switch: a value joined to it is refused.
  EXPECT_NE(ParseChartArgs(args, a), "");
}

}  // namespace
}  // namespace zt::render

namespace zt::render {
namespace {

// Who is on the chart and how the living are shown, as the command line says it.
TEST(ChartOptions, SelectionsAndTheLiving) {
  using Kind = chart::WhoSettings::Kind;
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
    Kind kind = Kind::kAncestors;
    // 0 means that no number was given. It cannot be mistaken for a request, since --descendants 0
    // is refused.
    int generations = 0;
    std::string person = {};
    // The list is split at commas, blanks around a piece are dropped and so are empty pieces: "3,
    // /I1,,müller" gives three people, the last with its ü as the CP437 byte 81.
    std::vector<std::string> people = {};
  } cases[] = {
      {{"12", "-o", "-"}, "", Kind::kAncestors, 0, "12"},
      {{"--descendants", "4", "1", "-o", "-"}, "", Kind::kDescendants, 4, "1"},
      // A number with no PERSON after it is the PERSON.
      {{"--descendants", "7", "-o", "-"}, "", Kind::kDescendants, 0, "7"},
      {{"--descendants=3", "/ROOT", "-o", "-"}, "", Kind::kDescendants, 3, "/ROOT"},
      {{"--ancestors", "2", "-o", "-", "5"}, "", Kind::kAncestors, 2, "5"},
      {{"--family", "? berg", "-o", "-"}, "", Kind::kFamily, 0, "? berg"},
      {{"--people", "3, /I1,,m\xc3\xbcller", "-o", "-"},
       "",
       Kind::kPeople,
       0,
       "",
       {"3", "/I1", "m\x81ller"}},
      {{"--people", "3", "4", "-o", "-"}, "--people and --people-file take the place of PERSON"},
      {{"--descendants", "0", "1", "-o", "-"}, "the generations is a whole number from 1 to 999"},
      {{"--family", "-o", "-"}, "no PERSON given"},
  };
  for (const Case& c : cases) {
    ChartArgs a;
    // Here the whole error text is compared, so rewording one of these messages means changing its
    // row.
    EXPECT_EQ(ParseChartArgs(c.args, a), c.error) << c.args.front();
    // After a refusal the arguments may be only partly filled in, so nothing more is checked.
    if (!c.error.empty()) continue;
    EXPECT_EQ(a.session.who.kind, c.kind) << c.args.front();
    EXPECT_EQ(a.session.who.generations, c.generations) << c.args.front();
    EXPECT_EQ(a.session.person, c.person) << c.args.front();
    EXPECT_EQ(a.session.peopleAnswers, c.people) << c.args.front();
  }
  const std::pair<std::string_view, chart::LivingMode> modes[] = {
      {"full", chart::LivingMode::kFull},
      {"names", chart::LivingMode::kNames},
      {"initials", chart::LivingMode::kInitials},
      {"hide", chart::LivingMode::kHide}};
  for (const auto& [name, mode] : modes) {
    ChartArgs a;
    const std::vector<std::string_view> args{"1", "--living", name, "-o", "-"};
    EXPECT_EQ(ParseChartArgs(args, a), "");
    // The flag is needed even for full: on html output it tells an explicit --living full from no
    // choice at all, where LivingDefault would give names only.
    EXPECT_TRUE(a.livingGiven);
    EXPECT_EQ(a.session.living, mode);
  }
  ChartArgs bad;
  const std::vector<std::string_view> args{"1", "--living", "some", "-o", "-"};
  EXPECT_EQ(ParseChartArgs(args, bad), "--living is full, names, initials or hide");
  // Runs over kFormats, so a format added there is expected to show the living in full unless it
  // is named as published here.
  for (const std::string_view format : kFormats) {
    const bool published = format == "html" || format == "svg";
    EXPECT_EQ(LivingDefault(format),
              published ? chart::LivingMode::kNames : chart::LivingMode::kFull)
        << format;
  }
}

}  // namespace
}  // namespace zt::render
