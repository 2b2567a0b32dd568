// The record converter.
#include "gedcom/record_converter.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/record_layouts.h"
#include "gedcom/date.h"
#include "gedcom/names.h"
#include "gedcom/progress.h"
#include "gedcom/transliterate.h"
#include "platform/text.h"

namespace zt::gedcom {
namespace {

constexpr std::size_t kReferenceWidth = 15;
constexpr std::size_t kPlaceWidth = 40;
constexpr std::size_t kSourceWidth = 234;
constexpr std::size_t kAddressWidth = 40;

// Converts each record and hands it to the writer.
class Converter {
 public:
  Converter(const ImportRequest& request, const LinkIndex& ix, Charset charset,
            const database::NameKeyRule& rule, database::RecordWriter& out, ImportResult& result)
      : request_(request),
        ix_(ix),
        conv_(charset),
        rule_(rule),
        out_(out),
        result_(result),
        report_(result.report),
        seven_(!ix.head.version.empty() && ix.head.version[0] == '7') {}

  // `line_report` takes what the line reader finds again on this second reading.
  void Run(LineReader& lines, Report& line_report, ProgressTicker& ticker) {
    RecordReader records(lines, line_report);
    Record r;
    std::int64_t n = 0;
    while (records.Next(r)) {
      PollCancel(request_, ++n);
      ticker.Tick(result_.counts.people);
      const std::string& tag = r.tag();
      if (tag == "INDI")
        Person(r);
      else if (tag == "FAM")
        Family(r);
      else if (tag == "SOUR")
        SourceRecord(r);
      else if (tag == "SUBM" || tag == "REPO")
        Address(r, 0, NameOf(r));
    }
    result_.counts.characters_replaced = conv_.replaced();
    result_.counts.invalid_bytes = conv_.invalid();
    result_.counts.unknown_signs = conv_.unknown();
  }

 private:
  // A text of the file in CP437; a transliterated one is counted among the other texts.
  std::string Text(std::string_view raw) {
    std::string t = Convert(raw);
    if (!conv_.last_script().empty()) Count(result_.counts.others, conv_.last_script());
    return t;
  }
  std::string Convert(std::string_view raw) { return Trim(conv_.Convert(Unescape(raw))); }

  static void Count(TextCounts& counts, std::string_view script) {
    ++counts.transliterated;
    ++counts.scripts[std::string(script)];
  }

  // The text of a NAME or PLAC line. When it holds characters CP437 lacks, a romanised form
  // the line carries is taken instead: ROMN, else a TRAN in a language written in Latin
  // script, else a FONE in Latin letters. `from` says which line the text came from.
  struct Readable {
    std::string text;
    int from = -1;
    std::string_view form;    // "ROMN", "TRAN", "FONE"; empty for the line itself
    std::string_view script;  // the script transliterated, if it was
  };
  Readable ReadableText(const Record& r, int node) {
    Readable out{Convert(r.nodes[static_cast<std::size_t>(node)].value), node, {}, {}};
    if (!conv_.last_lacked()) return out;
    out.script = conv_.last_script();
    for (const char* tag : {"ROMN", "TRAN", "FONE"}) {
      for (int k = r.Child(node, tag); k >= 0; k = r.Child(node, tag, k)) {
        if (std::string_view(tag) == "TRAN" && !LanguageWritesLatin(Trim(r.ChildValue(k, "LANG"))))
          continue;
        std::string text = Convert(r.nodes[static_cast<std::size_t>(k)].value);
        if (text.empty() || (std::string_view(tag) == "FONE" && !conv_.last_script().empty()))
          continue;
        return {std::move(text), k, tag, {}};
      }
    }
    return out;
  }

  static void CountReadable(TextCounts& counts, const Readable& t) {
    if (!t.form.empty())
      ++counts.forms[std::string(t.form)];
    else if (!t.script.empty())
      Count(counts, t.script);
  }

  // GEDCOM doubles an at sign in a text: 5.5.1 anywhere, 7.0 only at the start of a line
  // (CONT lines arrive joined by line breaks).
  std::string_view Unescape(std::string_view raw) {
    if (raw.find("@@") == std::string_view::npos) return raw;
    unescaped_.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      unescaped_ += raw[i];
      const bool line_start = i == 0 || raw[i - 1] == '\n';
      if (raw[i] == '@' && i + 1 < raw.size() && raw[i + 1] == '@' && (!seven_ || line_start)) ++i;
    }
    return unescaped_;
  }
  std::string Key(const std::string& name) const { return database::BuildNameKey(name, rule_); }

  void Check(int status, const char* what) {
    if (status != 0) throw WriteFailure{status, what};
  }

  std::string NameOf(const Record& r) {
    return ChooseName(SplitName(Text(r.ChildValue(0, "NAME"))), nullptr, "", "").name;
  }

  std::string Date(const Record& r, int event) {
    int d = r.Child(event, "DATE");
    if (d < 0) return {};
    NormalisedDate nd = NormaliseDate(Text(r.nodes[static_cast<std::size_t>(d)].value));
    if (!nd.note.empty())
      report_.Repaired(r.nodes[static_cast<std::size_t>(d)].line, QuoteCp437(nd.note, 200));
    return nd.text;
  }

  // The first event of these tags that has a date, else the first of them at all.
  int Event(const Record& r, std::initializer_list<const char*> tags) {
    int first = -1;
    for (const char* t : tags) {
      for (int k = r.Child(0, t); k >= 0; k = r.Child(0, t, k)) {
        if (r.Child(k, "DATE") >= 0) return k;
        if (first < 0) first = k;
      }
    }
    return first;
  }

  std::int32_t Place(const Record& r, int event) {
    if (event < 0) return 0;
    int p = r.Child(event, "PLAC");
    if (p < 0) return 0;
    Readable readable = ReadableText(r, p);
    const std::string& text = readable.text;
    if (text.empty()) return 0;
    std::string name = CutAtWord(text, kPlaceWidth);
    if (name.size() < text.size()) {
      report_.Repaired(r.nodes[static_cast<std::size_t>(p)].line,
                       "place name cut to 40 characters");
    }
    std::string key = Upper(name);
    auto it = places_.find(key);
    if (it != places_.end()) return it->second;
    auto code = static_cast<std::int32_t>(++result_.counts.places);
    places_.emplace(std::move(key), code);
    CountReadable(result_.counts.place_texts, readable);
    Check(out_.AddLocation({code, name}), "location");
    return code;
  }

  // The name and its key, from the NAME line or its romanised form, or from its pieces.
  void PersonName(const Record& r, database::PersonFields& f) {
    int n = r.Child(0, "NAME");
    if (n < 0) {
      report_.Repaired(r.root().line, "person without a NAME line: name left blank");
      return;
    }
    Readable value = ReadableText(r, n);
    NameParts parts;
    if (!value.text.empty()) {
      parts = SplitName(value.text);
    } else {
      // A NAME line without its text: the name is its pieces, counted as the name.
      auto piece = [&](const char* tag) {
        std::string t = Convert(r.ChildValue(n, tag));
        if (value.script.empty()) value.script = conv_.last_script();
        return t;
      };
      std::string given = piece("GIVN"), surname = piece("SURN"), suffix = piece("NSFX");
      parts = NameFromPieces(given, surname, suffix);
    }
    CountReadable(result_.counts.names, value);
    ChosenName chosen = ChooseName(
        parts, [this](const std::string& s) { return Key(s); }, rule_.surname_open,
        rule_.surname_close);
    const std::int64_t line = r.nodes[static_cast<std::size_t>(value.from)].line;
    if (chosen.shortened)
      report_.Repaired(line, "name shortened to \"" + QuoteCp437(chosen.name, 200) + "\"");
    f.name = chosen.name;
    f.nameKey = chosen.key;
    if (f.name.empty()) report_.Repaired(line, "empty name left blank");
  }

  void Person(const Record& r) {
    database::PersonFields f;
    f.code = static_cast<std::int32_t>(++result_.counts.people);
    PersonName(r, f);
    if (f.nameKey.empty()) f.nameKey = Key(f.name);
    std::string refn = Text(r.ChildValue(0, "REFN"));
    if (refn.empty()) refn = Text(r.xref);
    if (refn.size() > kReferenceWidth) {
      report_.Repaired(r.Child(0, "REFN") >= 0
                           ? r.nodes[static_cast<std::size_t>(r.Child(0, "REFN"))].line
                           : r.root().line,
                       "reference cut to 15 characters");
      refn = TrimRight(refn.substr(0, kReferenceWidth));
    }
    f.reference = refn;
    int birth = Event(r, {"BIRT"});
    int second = Event(r, {"CHR", "BAPM"});
    int death = Event(r, {"DEAT"});
    int burial = Event(r, {"BURI"});
    f.birthDate = birth >= 0 ? Date(r, birth) : std::string();
    f.secondDate = second >= 0 ? Date(r, second) : std::string();
    f.deathDate = death >= 0 ? Date(r, death) : std::string();
    if (f.deathDate.empty() && burial >= 0) f.deathDate = Date(r, burial);
    int residence = Event(r, {"RESI"});
    f.placeCodes = {Place(r, birth), Place(r, second), Place(r, death), Place(r, burial),
                    Place(r, residence)};

    f.parentsMarriage = ix_.parents[static_cast<std::size_t>(f.code - 1)];
    int famc = ChooseFamc(r);
    if (famc >= 0) {
      const Node& node = r.nodes[static_cast<std::size_t>(famc)];
      std::string_view p = PointerText(node.value);
      if (ix_.Resolve(p, kFam) == 0 && !(p.empty() && IsPointer(node.value))) {
        report_.Skipped(node.line, p.empty() ? "FAMC without a pointer"
                                             : "FAMC @" + Quote(p) + "@ points to no family");
      }
    }
    if (ix_.cut.count(f.code) != 0) {
      report_.Repaired(famc >= 0 ? r.nodes[static_cast<std::size_t>(famc)].line : r.root().line,
                       "@" + Quote(r.xref) +
                           "@ would be his own ancestor: the link to the parents' family is "
                           "dropped");
    }
    Check(out_.AddPerson(f), "person");
    int addr = r.Child(0, "ADDR");
    int at = 0;
    if (addr < 0 && residence >= 0) {
      addr = r.Child(residence, "ADDR");
      at = residence;
    }
    if (addr >= 0) Address(r, at, f.name, f.nameKey);
  }

  void Family(const Record& r) {
    database::MarriageFields f;
    f.code = static_cast<std::int32_t>(++result_.counts.families);
    f.husbandCode = ix_.husband[static_cast<std::size_t>(f.code - 1)];
    f.wifeCode = ix_.wife_code[static_cast<std::size_t>(f.code - 1)];
    for (const char* tag : {"HUSB", "WIFE", "CHIL"}) {
      for (int k = r.Child(0, tag); k >= 0; k = r.Child(0, tag, k)) {
        const Node& node = r.nodes[static_cast<std::size_t>(k)];
        std::string_view p = PointerText(node.value);
        if (p.empty() && IsPointer(node.value)) continue;  // @VOID@
        if (ix_.Resolve(p, kIndi) == 0) {
          report_.Skipped(node.line, std::string(tag) +
                                         (p.empty() ? " without a pointer"
                                                    : " @" + Quote(p) + "@ points to no person"));
        }
      }
    }
    f.placeCodes = {Place(r, Event(r, {"MARR"})), Place(r, Event(r, {"DIV"}))};
    Check(out_.AddMarriage(f), "marriage");
  }

  void SourceRecord(const Record& r) {
    database::SourceFields f;
    f.code = static_cast<std::int32_t>(++result_.counts.sources);
    std::string title = Text(r.ChildValue(0, "TITL"));
    if (title.empty()) title = Text(r.ChildValue(0, "ABBR"));
    if (title.empty()) title = Text(r.root().value);  // 5.5 allowed the text on the line
    std::string text = title;
    for (const char* tag : {"AUTH", "PUBL"}) {
      std::string more = Text(r.ChildValue(0, tag));
      if (!more.empty()) text += (text.empty() ? "" : "; ") + more;
    }
    if (text.empty()) text = "Source " + Text(r.xref);
    f.sourceText = CutAtWord(text, kSourceWidth);
    Check(out_.AddSource(f), "source");
  }

  // A mail record for the ADDR under node `at`: the owner's name, then the address lines.
  void Address(const Record& r, int at, const std::string& owner, std::string key = {}) {
    int a = r.Child(at, "ADDR");
    if (a < 0) return;
    std::vector<std::string> lines;
    // One address line per CONT line of the text.
    std::string_view raw = r.nodes[static_cast<std::size_t>(a)].value;
    std::size_t i = 0;
    while (i <= raw.size()) {
      std::size_t e = raw.find('\n', i);
      if (e == std::string_view::npos) e = raw.size();
      std::string l = Text(raw.substr(i, e - i));
      if (!l.empty()) lines.push_back(l);
      i = e + 1;
    }
    if (lines.empty()) {
      for (const char* tag : {"ADR1", "ADR2", "ADR3"}) {
        std::string l = Text(r.ChildValue(a, tag));
        if (!l.empty()) lines.push_back(l);
      }
      std::string city = Trim(Text(r.ChildValue(a, "POST")) + " " + Text(r.ChildValue(a, "CITY")));
      if (!city.empty()) lines.push_back(city);
      for (const char* tag : {"STAE", "CTRY"}) {
        std::string l = Text(r.ChildValue(a, tag));
        if (!l.empty()) lines.push_back(l);
      }
    }
    if (lines.empty()) return;
    database::MailFields f;
    f.code = static_cast<std::int32_t>(++result_.counts.addresses);
    f.mailKey = key.empty() ? Key(owner) : key;
    f.addressLines[0] = owner;
    for (std::size_t k = 0; k < lines.size() && k + 1 < f.addressLines.size(); ++k) {
      f.addressLines[k + 1] = CutAtWord(lines[k], kAddressWidth);
    }
    Check(out_.AddMail(f), "address");
  }

  const ImportRequest& request_;
  const LinkIndex& ix_;
  Cp437Converter conv_;
  const database::NameKeyRule& rule_;
  database::RecordWriter& out_;
  ImportResult& result_;
  Report& report_;
  std::unordered_map<std::string, std::int32_t> places_;
  const bool seven_;       // a 7.0 file
  std::string unescaped_;  // scratch for Unescape
};

}  // namespace

void ConvertRecords(const ImportRequest& request, const LinkIndex& ix, Charset charset,
                    const database::NameKeyRule& rule, database::RecordWriter& out,
                    LineReader& lines, Report& line_report, ProgressTicker& ticker,
                    ImportResult& result) {
  Converter converter(request, ix, charset, rule, out, result);
  converter.Run(lines, line_report, ticker);
}

}  // namespace zt::gedcom
