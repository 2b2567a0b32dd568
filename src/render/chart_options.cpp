// zt-chart's command line.
#include "render/chart_options.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "gedcom/charset.h"
#include "platform/cp437.h"
#include "platform/host_files.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace zt::render {
namespace {

// A whole number in [low, high] written with digits only.
bool ReadNumber(std::string_view text, int low, int high, int& out) {
  int value = 0;
  // from_chars takes no blanks or plus sign and reports empty or overflowing text through ec; the
  // test of end rejects "12x". It does accept a minus, but the callers' lower bounds are 1 or
  // more, so "-5" fails the range. out is left alone on failure.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

// The message for a refused number, as in "--width is a whole number from 10 to 32767".
std::string Range(std::string_view what, int low, int high) {
  return std::string(what) + " is a whole number from " + std::to_string(low) + " to " +
         std::to_string(high);
}

// The answers a switch gives to the chart dialogue.
template <std::string chart::ChartAnswers::*Field, char Letter>
std::string Answer(ChartArgs& args, std::string_view) {
  // The answer is stored as the letter itself, in the form the dialogue's answers have. The empty
  // string returned means no error, as it does for the other functions in the table.
  args.session.answers.*Field = std::string(1, Letter);
  return {};
}

// The field is a template argument, so each instance is a plain function that fits the table's
// apply column. It can only turn a flag on; no option here turns one off again.
template <bool ChartArgs::*Field>
std::string Switch(ChartArgs& args, std::string_view) {
  args.*Field = true;
  return {};
}

// A person as the command line gives one: in the database's code page, or written as the
// import writes a letter it lacks ("wałęsa" as "walesa", "Орлов" as "Orlov").
std::string PersonAnswer(std::string_view utf8) {
  // The callers have checked the text to be UTF-8 before it comes here.
  return Utf8ToCp437(utf8).value_or(gedcom::TextAsImported(utf8));
}

// --ancestors and --descendants: the kind, and N generations when a number follows.
template <chart::WhoSettings::Kind Kind>
std::string Selecting(ChartArgs& a, std::string_view v) {
  a.session.who.kind = Kind;
  // Clearing the count first lets a later --ancestors without a number undo an earlier limit.
  // ParseChartArgs also relies on it when it applies the option again with an empty value.
  a.session.who.generations = 0;
  if (!v.empty() && !ReadNumber(v, 1, 999, a.session.who.generations)) {
    return Range("the generations", 1, 999);
  }
  return {};
}

// One function for both ends of the range of births; the template argument says which field takes
// the year.
template <int chart::WhoSettings::*Field>
std::string BornYear(ChartArgs& a, std::string_view v) {
  if (!ReadNumber(v, 1, 2999, a.session.who.*Field)) return Range("a year of birth", 1, 2999);
  return {};
}

// Blank entries are dropped, so "A,,B" gives two people. Names are appended, so repeated --people
// options and a people file add up.
void AddPerson(ChartArgs& a, std::string_view utf8) {
  const std::string answer = Trim(utf8);
  if (!answer.empty()) a.session.peopleAnswers.push_back(PersonAnswer(answer));
}

// A row gives the name, the argument, the help, the function that applies it, and optionally an
// alias and the one format it serves. ParseChartArgs reads the argument column too: empty means a
// switch, a leading '[' an optional number, anything else a required value. Options apply in
// command-line order, so for a single field the last one wins, and ChartUsage prints the rows in
// this order.
constexpr OptionSpec kTable[] = {
    {"--dir", "DIR", "the working folder (default: the current folder)",
     [](ChartArgs& a, std::string_view v) {
       a.session.dir = std::string(v);
       return std::string();
     }},
    {"--first", "", "of several people matching PERSON, chart the first",
     [](ChartArgs& a, std::string_view) {
       a.session.first = true;
       return std::string();
     }},
    {"--ancestors", "[N]", "PERSON's ancestors, N generations up (default: all that fit)",
     Selecting<chart::WhoSettings::Kind::kAncestors>},
    {"--descendants", "[N]",
     "PERSON and their descendants, N generations down, each beside their spouses",
     Selecting<chart::WhoSettings::Kind::kDescendants>},
    {"--no-spouses", "", "--descendants: no spouses",
     [](ChartArgs& a, std::string_view) {
       // Leaves the kind of chart alone, so it works before or after --descendants.
       a.session.who.spouses = false;
       return std::string();
     }},
    {"--family", "", "PERSON with their spouses, parents, siblings and children",
     [](ChartArgs& a, std::string_view) {
       // The kind is one field shared with --ancestors, --descendants and --people, so the last of
       // them given decides.
       a.session.who.kind = chart::WhoSettings::Kind::kFamily;
       return std::string();
     }},
    {"--people", "A,B,...", "these people, each given as PERSON is (no PERSON then)",
     [](ChartArgs& a, std::string_view v) {
       if (!IsUtf8(v)) return std::string("--people is not UTF-8");
       a.session.who.kind = chart::WhoSettings::Kind::kPeople;
       // The condition is <= so that a final piece is still visited after a trailing comma;
       // AddPerson drops it if blank. For "A,B" the steps start at 0 and 2, then at becomes 4,
       // past the size of 3, and the loop ends.
       for (std::size_t at = 0; at <= v.size();) {
         const std::size_t comma = std::min(v.find(',', at), v.size());
         AddPerson(a, v.substr(at, comma - at));
         at = comma + 1;
       }
       return std::string();
     }},
    {"--people-file", "FILE", "the people of FILE, one a line (no PERSON then)",
     [](ChartArgs& a, std::string_view v) {
       a.session.who.kind = chart::WhoSettings::Kind::kPeople;
       // Just the name is kept here. ReadPeopleFile opens the file later, so parsing the command
       // line reads nothing from disk.
       a.peopleFile = std::string(v);
       return std::string();
     }},
    {"--born-from", "YEAR", "only people born (or christened) from YEAR; PERSON always stays",
     BornYear<&chart::WhoSettings::bornFrom>},
    {"--born-to", "YEAR", "only people born (or christened) up to YEAR",
     BornYear<&chart::WhoSettings::bornTo>},
    {"--living", "full|names|initials|hide",
     "the living (no death, born within 102 years): in full; names without dates, places or "
     "ages; given names as initials; or left out (default: names for html and svg, full for "
     "the others)",
     [](ChartArgs& a, std::string_view v) {
       if (!ReadLivingMode(v, a.session.living)) {
         return std::string("--living is full, names, initials or hide");
       }
       // Records that the mode was chosen, because the default depends on the output format, which
       // may not be known yet at this point of the command line.
       a.livingGiven = true;
       return std::string();
     }},
    {"--style", "left|line", "names in a left column, or just left of each line (default)",
     [](ChartArgs& a, std::string_view v) {
       if (v != "left" && v != "line") return std::string("--style is left or line");
       // The dialogue's answer is a number: "1" for the left column, "2" for names beside the
       // lines.
       a.session.answers.nameStyle = v == "left" ? "1" : "2";
       return std::string();
     }},
    {"--years", "", "birth and death years in each row (default)",
     Answer<&chart::ChartAnswers::showYears, 'Y'>},
    {"--no-years", "", "no years in the rows", Answer<&chart::ChartAnswers::showYears, 'N'>},
    {"--dots", "", "a dot under every tick in every row (default)",
     Answer<&chart::ChartAnswers::showDots, 'Y'>},
    {"--no-dots", "", "no dots", Answer<&chart::ChartAnswers::showDots, 'N'>},
    {"--scale", "1|2|3", "years per character column: 1 a wide chart, 3 normal (default)",
     [](ChartArgs& a, std::string_view v) {
       int n = 0;
       if (!ReadNumber(v, 1, 3, n)) return std::string("--scale is 1, 2 or 3");
       // Writing the parsed number back gives a plain digit, so "03" is stored as "3".
       a.session.answers.yearsPerSpace = std::to_string(n);
       return std::string();
     }},
    {"--events", "FILE", "people and events from FILE (default: ZTEVENTS.TXT of the folder)",
     [](ChartArgs& a, std::string_view v) {
       a.session.eventsFile = std::string(v);
       // Naming a file also answers yes to the events question, so a later --events overrides an
       // earlier --no-events.
       a.session.answers.includeEvents = "Y";
       return std::string();
     }},
    {"--no-events", "", "no people and events from a file",
     [](ChartArgs& a, std::string_view) {
       // The file name is cleared as well, so an --events given earlier leaves nothing behind.
       a.session.eventsFile.clear();
       a.session.answers.includeEvents = "N";
       return std::string();
     }},
    {"--format", "txt|svg|pdf|png|html|csv|json",
     "the output format (default: from OUT's name; txt for -)",
     [](ChartArgs& a, std::string_view v) {
       // The comparison is exact, so "PDF" is refused here, although OutputFormat accepts a file
       // name ending in .PDF.
       if (std::find(std::begin(kFormats), std::end(kFormats), v) == std::end(kFormats)) {
         return std::string("--format is one of txt, svg, pdf, png, html, csv, json");
       }
       a.format = std::string(v);
       return std::string();
     }},
    {"-o", "OUT", "the output file; - for standard output",
     [](ChartArgs& a, std::string_view v) {
       a.output = std::string(v);
       return std::string();
     }},
    {"--width",
     "N",
     "txt: strips of N characters (default: one strip as wide as the chart)",
     [](ChartArgs& a, std::string_view v) {
       if (!ReadNumber(v, 10, 32767, a.width)) return Range("--width", 10, 32767);
       return std::string();
     },
     {},
     "txt"},
    {"--encoding",
     "utf8|cp437",
     "txt: UTF-8 (default), or the bytes zt-timeline writes to a file",
     [](ChartArgs& a, std::string_view v) {
       if (v != "utf8" && v != "utf-8" && v != "cp437") {
         return std::string("--encoding is utf8 or cp437");
       }
       // Assigned either way, so a later utf8 takes back an earlier cp437.
       a.cp437 = v == "cp437";
       return std::string();
     },
     {},
     "txt"},
    {"--paper",
     "a4|letter|a3|a5|legal|tabloid",
     "pdf: the paper size (default a4)",
     [](ChartArgs& a, std::string_view v) {
       // A name refused here never reaches the layout, where an unknown paper would quietly become
       // the default one.
       if (!FindPaper(v))
         return std::string("--paper is one of a4, letter, a3, a5, legal, tabloid");
       a.paper = std::string(v);
       return std::string();
     },
     {},
     "pdf"},
    {"--landscape", "", "pdf: the paper turned sideways", Switch<&ChartArgs::landscape>, {}, "pdf"},
    {"--portrait",
     "",
     "pdf: the paper upright (the default, but for --one-page)",
     Switch<&ChartArgs::portrait>,
     {},
     "pdf"},
    {"--one-page",
     "",
     "pdf: the whole chart scaled onto one page, turned as gives the larger text",
     Switch<&ChartArgs::onePage>,
     {},
     "pdf"},
    {"--dpi",
     "N",
     "png: dots per inch (default 96)",
     [](ChartArgs& a, std::string_view v) {
       if (!ReadNumber(v, 24, 1200, a.dpi)) return Range("--dpi", 24, 1200);
       return std::string();
     },
     {},
     "png"},
    {"--numbers", "", "each person's ancestor number beside the name", Switch<&ChartArgs::numbers>},
    {"--mark-year", "YEAR", "a line at YEAR, with each person's age then and how many were alive",
     [](ChartArgs& a, std::string_view v) {
       if (!ReadNumber(v, 1, 2999, a.markYear)) return Range("--mark-year", 1, 2999);
       return std::string();
     }},
    {"--check", "", "consistency warnings on standard error, marked on the picture",
     Switch<&ChartArgs::check>},
    {"--print", "", "send the chart as PDF to the print spooler (lp or lpr)",
     Switch<&ChartArgs::print>},
    {"--rows", "N", "rows of the chart, up to 10000 (default: as many as it needs)",
     [](ChartArgs& a, std::string_view v) {
       // The upper limit comes from the constant, but the help text above spells out 10000; change
       // the two together.
       if (!ReadNumber(v, 3, chart::kMostChartRows, a.session.rows)) {
         return Range("--rows", 3, chart::kMostChartRows);
       }
       return std::string();
     }},
    {"--help", "", "this text", Switch<&ChartArgs::help>, "-h"},
    {"--version", "", "the program's name and version", Switch<&ChartArgs::version>},
};

}  // namespace

std::span<const OptionSpec> ChartOptionTable() {
  return kTable;
}

// Matches the name exactly, letter case included, and returns null when there is none. The pointer
// leads into kPapers and must not be freed.
const PaperSize* FindPaper(std::string_view name) {
  for (const PaperSize& paper : kPapers) {
    if (paper.name == name) return &paper;
  }
  return nullptr;
}

std::string ChartUsage() {
  std::string text =
      "Usage: zt-chart [options] PERSON -o OUT\n"
      "Draws the timeline chart of PERSON's ancestors from a working folder, as zt-timeline\n"
      "does, into OUT. PERSON is a code (12), a reference (/ROOT) or a name with ? parts\n"
      "(\"? mueller\"), as at the chart's person prompt, in any letter case, with or without\n"
      "accents, in any script.\n\nOptions:\n";
  for (const OptionSpec& spec : kTable) {
    std::string left = "  " + std::string(spec.name);
    // The option's name, alias and argument fill a column of 34 characters. "--descendants [N]"
    // takes 19 with its indent and is padded, while --format with its list of formats takes 40, so
    // its help starts on the next line, indented by 34.
    if (!spec.alias.empty()) left += ", " + std::string(spec.alias);
    if (!spec.argument.empty()) left += " " + std::string(spec.argument);
    if (left.size() < 34) {
      left.resize(34, ' ');
    } else {
      left += "\n" + std::string(34, ' ');
    }
    text += left + std::string(spec.help) + "\n";
  }
  text += "\nExit status: 0 done, 1 failed, 2 wrong arguments or several people match PERSON.\n";
  return text;
}

// Returns the first error as a text for the user, or an empty string. Options are applied while
// reading, so after an error out may be partly filled and should not be used.
std::string ParseChartArgs(std::span<const std::string_view> args, ChartArgs& out) {
  bool have_person = false;
  std::vector<const OptionSpec*> given;
  // A number after --descendants is its N, unless no PERSON follows: then it was the PERSON.
  std::string_view optional_taken;
  const OptionSpec* optional_spec = nullptr;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" is no option and counts as PERSON, unless an option such as -o has just taken it
    // as its value. A PERSON that starts with a dash and goes on would be read as an option.
    const bool option = arg.size() > 1 && arg[0] == '-';
    if (!option) {
      if (have_person) return "one PERSON only (a name with blanks goes in quotes)";
      if (!IsUtf8(arg)) return "PERSON is not UTF-8";
      out.session.person = PersonAnswer(arg);
      have_person = true;
      continue;
    }
    std::string_view value;
    bool inline_value = false;
    if (const std::size_t eq = arg.find('='); eq != std::string_view::npos && arg[1] == '-') {
      // The value must be cut out before arg is shortened on the next line. "--width=80" becomes
      // --width and 80; "-o=x" isn't split, because the form needs two dashes, and so is unknown.
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inline_value = true;
    }
    const auto spec = std::find_if(std::begin(kTable), std::end(kTable), [&](const OptionSpec& s) {
      return s.name == arg || (!s.alias.empty() && s.alias == arg);
    });
    if (spec == std::end(kTable)) return "unknown option " + std::string(arg);
    if (spec->argument.empty()) {
      if (inline_value) return std::string(arg) + " takes no value";
    } else if (spec->argument.front() == '[') {
      // The next argument is taken only if it consists of digits: "--ancestors 5" takes the 5,
      // "--ancestors /ROOT" leaves PERSON alone. A value joined by '=' is not remembered below, so
      // it stays a count and can't turn into PERSON.
      if (!inline_value && i + 1 < args.size() && !args[i + 1].empty() &&
          args[i + 1].find_first_not_of("0123456789") == std::string_view::npos) {
        value = args[++i];
        optional_taken = value;
        optional_spec = &*spec;
      }
    } else if (!inline_value) {
      if (i + 1 >= args.size()) {
        return std::string(arg) + " needs a value (" + std::string(spec->argument) + ")";
      }
      // Whatever follows is the value, even if it starts with a dash; that is what makes "-o -"
      // work.
      value = args[++i];
    }
    if (std::string error = spec->apply(out, value); !error.empty()) return error;
    // Kept for the check at the end, as the output format may be settled by an option still to
    // come.
    given.push_back(&*spec);
  }
  // Help and version need no PERSON or output, so the checks below are skipped. An error earlier
  // on the command line has already been returned by then.
  if (out.help || out.version) return {};
  // In "--descendants 12 -o out.pdf" the 12 was first read as generations. With no PERSON found it
  // becomes the person, and the option is applied again without a value to clear the count.
  if (!have_person && optional_spec != nullptr) {
    out.session.person = std::string(optional_taken);
    have_person = true;
    (void)optional_spec->apply(out, {});
  }
  const bool chosen = out.session.who.kind == chart::WhoSettings::Kind::kPeople;
  if (chosen && have_person) return "--people and --people-file take the place of PERSON";
  if (!chosen && !have_person) return "no PERSON given";
  if (out.output.empty() && !out.print) return "no output given (-o OUT, or --print)";
  // Asked only when there is an output file: --print alone needs no format, since it sends a PDF.
  if (!out.output.empty() && OutputFormat(out).empty()) {
    return "the format of " + out.output + " is not known: give --format";
  }
  if (out.landscape && out.portrait) return "--landscape or --portrait, not both";
  // --print sends a PDF; a format asked for with nothing else to write is one it cannot honour.
  if (out.output.empty() && !out.format.empty() && out.format != "pdf") {
    return "--print sends the chart as a PDF, the format the print spooler takes: --format " +
           out.format + " cannot be printed (write it with -o FILE." + out.format + ")";
  }
  // An option for one format with none of the outputs in it would silently do nothing.
  const std::string format = out.output.empty() ? std::string() : OutputFormat(out);
  for (const OptionSpec* spec : given) {
    // An empty format marks an option that suits any output, so it is passed over.
    if (spec->format.empty() || spec->format == format) continue;
    // With --print a PDF is made whatever -o writes, so "--paper a3 --print -o chart.svg" is
    // accepted.
    if (spec->format == "pdf" && out.print) continue;
    return std::string(spec->name) + " is for " + std::string(spec->format) + " output, not " +
           (format.empty() ? std::string("pdf") : format);
  }
  return {};
}

// Takes the format as an argument because the default can't be settled until the whole command
// line has been read.
chart::LivingMode LivingDefault(std::string_view format) {
  return format == "html" || format == "svg" ? chart::LivingMode::kNames : chart::LivingMode::kFull;
}

std::string ReadPeopleFile(ChartArgs& args) {
  if (args.peopleFile.empty()) return {};
  std::string text, error;
  if (!platform::ReadWholeFile(args.peopleFile, text, error)) {
    return "cannot read the people file " + args.peopleFile + ": " + error;
  }
  if (!IsUtf8(text)) return "the people file " + args.peopleFile + " is not UTF-8";
  // The last line needs no newline, since a failed find is cut to the size of the text. An empty
  // file skips the loop and falls to the check below.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = std::string_view(text).substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines and lines whose first character after blanks is '#' are skipped. Commas have no
    // meaning here, so a name may contain one, which --people doesn't allow.
    if (!Trim(line).empty() && Trim(line).front() != '#') AddPerson(args, line);
    at = end + 1;
  }
  // The list also holds the names from --people, so a file without names is accepted when that
  // option gave some.
  if (args.session.peopleAnswers.empty())
    return "the people file " + args.peopleFile + " names nobody";
  return {};
}

std::string OutputFormat(const ChartArgs& args) {
  // An explicit --format wins over the ending of the name, so "--format svg -o chart.txt" writes
  // SVG.
  if (!args.format.empty()) return args.format;
  if (args.output == "-") return "txt";
  const std::size_t dot = args.output.rfind('.');
  // A slash after the last dot means that the dot belongs to a folder: "out.d/chart" has no ending
  // and gives an empty result.
  if (dot == std::string::npos || args.output.find('/', dot) != std::string::npos) return {};
  std::string ext = args.output.substr(dot + 1);
  // The cast to unsigned char matters: tolower is undefined for negative values, which a char of a
  // non-ASCII name can have.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "htm") ext = "html";
  if (ext == "text") ext = "txt";
  // An unknown ending gives an empty string, which ParseChartArgs turns into a request for
  // --format.
  if (std::find(std::begin(kFormats), std::end(kFormats), ext) == std::end(kFormats)) return {};
  return ext;
}

}  // namespace zt::render
