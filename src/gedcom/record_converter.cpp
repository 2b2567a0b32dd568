// The record converter.
#include "gedcom/record_converter.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "database/record_layouts.h"
#include "gedcom/convert_pipeline.h"
#include "gedcom/date.h"
#include "gedcom/names.h"
#include "gedcom/places.h"
#include "gedcom/progress.h"
#include "gedcom/transliterate.h"
#include "platform/cp437.h"
#include "platform/text.h"

namespace zt::gedcom {
namespace {

constexpr std::size_t kReferenceWidth = 15;
// The death date of a person known to be dead whose death has no year: the chart reads its
// last four characters as no year, and as an end.
constexpr const char* kDeathWithoutYear = "dead";
constexpr std::size_t kSourceWidth = 234;
constexpr std::size_t kAddressWidth = 40;

// What converting one record asks of the writing side, in the order it asked it: report
// lines, places (numbered when first written), and the records themselves. A record's place
// fields hold, until written, the place's number within the record (1 = its first place).
struct ReportStep {
  std::int64_t line;
  ReportKind kind;
  std::string text;
};
struct PlaceStep {
  std::int64_t line;
  std::string cleaned;    // the text without its empty parts (CleanPlace), not yet shortened
  std::string_view form;  // a tag's literal, or empty
  std::string script;
  std::string original;  // as the file wrote it (UTF-8), without its empty parts
};
// The name of the person written just before, as the file wrote it (UTF-8), where it differs
// from the stored name.
struct NameStep {
  std::string original;
};
struct MailStep {
  database::MailFields fields;  // without its code
};
// A source whose title is a pointer (1 TITL @R1@): written once the record it points to has
// given its title, or at the end with the rest of its text.
struct PointedSourceStep {
  database::SourceFields fields;  // sourceText: what follows the title (author, publication)
  std::string pointer;            // the record the title is in
  std::string fallback;           // the title when that record gives none
};
// The title a repository or a note can give a source pointing to it, as the file writes it
// (its first few hundred bytes): converted only if a source takes it.
struct TitleStep {
  std::string xref, raw;
};
// A text written in Latin letters: a name, else one of the other texts.
struct TextStep {
  bool name;
  std::string_view form;  // a tag's literal, or empty
  std::string script;
};
// Characters counted by the character-set converter since the step before.
struct CharacterStep {
  std::int64_t replaced, invalid, unknown;
};
// Each count is kept as it is written, so that a failed import reports what it wrote.
using Step = std::variant<ReportStep, PlaceStep, TextStep, CharacterStep, database::PersonFields,
                          NameStep, database::MarriageFields, database::SourceFields, MailStep,
                          PointedSourceStep, TitleStep>;

// The input of a converter: a record and the code it gets (persons, families and sources are
// numbered in the order of the file).
struct CodedRecord {
  Record record;
  std::int32_t code = 0;
  RecordLinks links;  // what the first pass found of its links
};

void CountScript(TextCounts& counts, std::string_view script) {
  ++counts.transliterated;
  ++counts.scripts[std::string(script)];
}

void CountReadable(TextCounts& counts, std::string_view form, std::string_view script) {
  if (!form.empty())
    ++counts.forms[std::string(form)];
  else if (!script.empty())
    CountScript(counts, script);
}

// Converts records into steps; one for each thread that converts.
class Converter {
 public:
  Converter(const LinkIndex& ix, Charset charset, const database::NameKeyRule& rule,
            SharedTransliteration& latin)
      : conv_(charset, &latin),
        rule_(rule),
        seven_(!ix.head.version.empty() && ix.head.version[0] == '7') {}

  void Convert(const CodedRecord& in, std::vector<Step>& steps) {
    steps_ = &steps;
    places_ = 0;
    const Record& r = in.record;
    const std::string& tag = r.tag();
    if (tag == "INDI")
      Person(r, in.code, in.links);
    else if (tag == "FAM")
      Family(r, in.code, in.links);
    else if (tag == "SOUR")
      SourceRecord(r, in.code);
    else if (tag == "SUBM" || tag == "REPO")
      Address(r, 0, NameOf(r));
    if ((tag == "REPO" || tag == "NOTE") && !r.xref.empty()) Titled(r);
    Characters();
  }

 private:
  // A text of the file in CP437; a transliterated one is counted among the other texts.
  std::string Text(std::string_view raw) {
    std::string t = Convert(raw);
    if (!conv_.last_script().empty())
      steps_->push_back(TextStep{false, {}, std::string(conv_.last_script())});
    return t;
  }
  std::string Convert(std::string_view raw) { return Trim(conv_.Convert(Unescape(raw))); }
  // The text as the file wrote it, in UTF-8.
  std::string Original(std::string_view raw) { return Trim(conv_.Utf8(Unescape(raw))); }
  // The converter's counts since the last step that took them, before a record is written.
  void Characters() {
    const CharacterStep now{conv_.replaced(), conv_.invalid(), conv_.unknown()};
    if (now.replaced == told_.replaced && now.invalid == told_.invalid &&
        now.unknown == told_.unknown)
      return;
    steps_->push_back(CharacterStep{now.replaced - told_.replaced, now.invalid - told_.invalid,
                                    now.unknown - told_.unknown});
    told_ = now;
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

  void Repaired(std::int64_t line, std::string text) {
    steps_->push_back(ReportStep{line, ReportKind::kRepaired, std::move(text)});
  }
  void Skipped(std::int64_t line, std::string text) {
    steps_->push_back(ReportStep{line, ReportKind::kSkipped, std::move(text)});
  }
  void Shortened(std::int64_t line, std::string text) {
    steps_->push_back(ReportStep{line, ReportKind::kShortened, std::move(text)});
  }

  std::string NameOf(const Record& r) {
    return ChooseName(SplitName(Text(r.ChildValue(0, "NAME"))), nullptr, "", "").name;
  }

  std::string Date(const Record& r, int event) {
    int d = r.Child(event, "DATE");
    if (d < 0) return {};
    // Words some programs write for a death they know no date of: no date, and no fault.
    const std::string said = Upper(Trim(r.nodes[static_cast<std::size_t>(d)].value));
    if (said == "DEAD" || said == "DECEASED" || said == "Y" || said == "YES") return {};
    NormalisedDate nd = NormaliseDate(Text(r.nodes[static_cast<std::size_t>(d)].value));
    if (!nd.note.empty()) {
      const std::int64_t line = r.nodes[static_cast<std::size_t>(d)].line;
      if (nd.shortened)
        Shortened(line, QuoteCp437(nd.note, 200));
      else
        Repaired(line, QuoteCp437(nd.note, 200));
    }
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
    std::string cleaned = CleanPlace(readable.text);
    if (cleaned.empty()) return 0;
    const Node& node = r.nodes[static_cast<std::size_t>(p)];
    // Which name the location gets is known only in the order of the file (the writing side).
    Characters();
    steps_->push_back(PlaceStep{node.line, std::move(cleaned), readable.form,
                                std::string(readable.script), CleanPlace(Original(node.value))});
    return ++places_;
  }

  // The name and its key, from the NAME line or its romanised form, or from its pieces.
  void PersonName(const Record& r, database::PersonFields& f) {
    int n = r.Child(0, "NAME");
    if (n < 0) {
      Repaired(r.root().line, "person without a NAME line: name left blank");
      return;
    }
    Readable value = ReadableText(r, n);
    NameParts parts;
    const bool pieces = value.text.empty();
    if (!pieces) {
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
    if (!value.form.empty() || !value.script.empty())
      steps_->push_back(TextStep{true, value.form, std::string(value.script)});
    ChosenName chosen = ChooseName(
        parts, [this](const std::string& s) { return Key(s); }, rule_.surname_open,
        rule_.surname_close);
    const std::int64_t line = r.nodes[static_cast<std::size_t>(value.from)].line;
    if (chosen.shortened) Shortened(line, "name to \"" + QuoteCp437(chosen.name, 200) + "\"");
    if (chosen.brackets)
      Repaired(line, "brackets in the name written as parentheses: \"" +
                         QuoteCp437(chosen.name, 200) + "\"");
    f.name = chosen.name;
    f.nameKey = chosen.key;
    if (f.name.empty()) Repaired(line, "empty name left blank");
    OriginalName(r, n, pieces, chosen);
  }

  // The name as the NAME line (or its pieces) wrote it, in its written order, whole and
  // without marks, kept for the step after the person's when it differs from the stored name.
  // A name of printable ASCII that was neither shortened nor marked is the stored one.
  void OriginalName(const Record& r, int n, bool pieces, const ChosenName& chosen) {
    const bool changed = chosen.shortened || chosen.marked || chosen.brackets;
    std::string written;
    if (!pieces) {
      const std::string_view raw = r.nodes[static_cast<std::size_t>(n)].value;
      if (!changed && PlainAscii(raw)) return;
      written = WrittenName(SplitName(Original(raw)));
    } else {
      const std::string_view given = r.ChildValue(n, "GIVN"), surname = r.ChildValue(n, "SURN"),
                             suffix = r.ChildValue(n, "NSFX");
      if (!changed && PlainAscii(given) && PlainAscii(surname) && PlainAscii(suffix)) return;
      written = WrittenName(NameFromPieces(Original(given), Original(surname), Original(suffix)));
    }
    if (!written.empty() && written != Cp437ToUtf8(chosen.name))
      name_original_ = std::move(written);
  }

  void Person(const Record& r, std::int32_t code, const RecordLinks& links) {
    database::PersonFields f;
    f.code = code;
    name_original_.clear();
    PersonName(r, f);
    if (f.nameKey.empty()) f.nameKey = Key(f.name);
    std::string refn = Text(r.ChildValue(0, "REFN"));
    if (refn.empty()) refn = Text(r.xref);
    if (refn.size() > kReferenceWidth) {
      Shortened(r.Child(0, "REFN") >= 0 ? r.nodes[static_cast<std::size_t>(r.Child(0, "REFN"))].line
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
    if (f.deathDate.empty() && (death >= 0 || burial >= 0)) {
      // "1 DEAT Y", "2 DATE DEAD", a burial without its year: dead, and so not living
      // wherever the chart decides that.
      f.deathDate = kDeathWithoutYear;
      Repaired(r.nodes[static_cast<std::size_t>(death >= 0 ? death : burial)].line,
               std::string("death without a year: stored \"") + kDeathWithoutYear + "\"");
    }
    int residence = Event(r, {"RESI"});
    f.placeCodes = {Place(r, birth), Place(r, second), Place(r, death), Place(r, burial),
                    Place(r, residence)};

    f.parentsMarriage = links.parents;
    int famc = ChooseFamc(r);
    if (famc >= 0) {
      const Node& node = r.nodes[static_cast<std::size_t>(famc)];
      std::string_view p = PointerText(node.value);
      if (!links.famc_found && !(p.empty() && IsPointer(node.value))) {
        Skipped(node.line, p.empty() ? "FAMC without a pointer"
                                     : "FAMC @" + Quote(p) + "@ points to no family");
      }
    }
    if (links.cut) {
      Repaired(famc >= 0 ? r.nodes[static_cast<std::size_t>(famc)].line : r.root().line,
               "@" + Quote(r.xref) +
                   "@ would be his own ancestor: the link to the parents' family is "
                   "dropped");
    }
    const std::string name = f.name, key = f.nameKey;
    Characters();
    steps_->push_back(std::move(f));
    if (!name_original_.empty()) steps_->push_back(NameStep{std::move(name_original_)});
    int addr = r.Child(0, "ADDR");
    int at = 0;
    if (addr < 0 && residence >= 0) {
      addr = r.Child(residence, "ADDR");
      at = residence;
    }
    if (addr >= 0) Address(r, at, name, key);
  }

  void Family(const Record& r, std::int32_t code, const RecordLinks& links) {
    database::MarriageFields f;
    f.code = code;
    f.husbandCode = links.husband;
    f.wifeCode = links.wife;
    std::size_t line = 0;  // of the pointer lines, as the first pass counted them
    for (const char* tag : {"HUSB", "WIFE", "CHIL"}) {
      for (int k = r.Child(0, tag); k >= 0; k = r.Child(0, tag, k)) {
        const Node& node = r.nodes[static_cast<std::size_t>(k)];
        std::string_view p = PointerText(node.value);
        const bool found = links.Found(line++);
        if (p.empty() && IsPointer(node.value)) continue;  // @VOID@
        if (!found) {
          Skipped(node.line,
                  std::string(tag) + (p.empty() ? " without a pointer"
                                                : " @" + Quote(p) + "@ points to no person"));
        }
      }
    }
    f.placeCodes = {Place(r, Event(r, {"MARR"})), Place(r, Event(r, {"DIV"}))};
    Characters();
    steps_->push_back(f);
  }

  // The title a repository or a note gives a source whose TITL points to it: its NAME, else
  // its text, kept by the writing side.
  void Titled(const Record& r) {
    std::string_view title = r.ChildValue(0, "TITL");
    if (title.empty() || IsPointer(title)) title = r.ChildValue(0, "NAME");
    if (title.empty() || IsPointer(title)) title = r.root().value;
    if (title.empty() || IsPointer(title)) return;
    // More than a source's text holds is never converted (cut at a blank, which no character
    // set writes inside a letter).
    std::string_view head = Unescape(title);
    if (head.size() > 2 * kSourceWidth) {
      const std::size_t blank = head.rfind(' ', 2 * kSourceWidth);
      head = head.substr(0, blank == std::string_view::npos ? 2 * kSourceWidth : blank);
    }
    steps_->push_back(TitleStep{r.xref, std::string(head)});
  }

  // The source's title: TITL, else its short title ABBR, else NAME (which some programs write
  // the title in), else the text on its line (as 5.5 allowed).
  std::string SourceTitle(const Record& r) {
    for (const char* tag : {"TITL", "ABBR", "NAME"}) {
      std::string_view v = r.ChildValue(0, tag);
      if (!v.empty() && !IsPointer(v)) return Text(v);
    }
    return IsPointer(r.root().value) ? std::string() : Text(r.root().value);
  }

  void SourceRecord(const Record& r, std::int32_t code) {
    database::SourceFields f;
    f.code = code;
    const int titl = r.Child(0, "TITL");
    const std::string_view titl_value = r.ChildValue(0, "TITL");
    const bool pointed = titl >= 0 && IsPointer(titl_value) && !PointerText(titl_value).empty();
    std::string title = SourceTitle(r);
    std::string rest;
    for (const char* tag : {"AUTH", "PUBL"}) {
      std::string more = Text(r.ChildValue(0, tag));
      if (!more.empty()) rest += (rest.empty() ? "" : "; ") + more;
    }
    if (pointed) {
      Repaired(r.nodes[static_cast<std::size_t>(titl)].line,
               "title written as a pointer: the title of @" + Quote(PointerText(titl_value)) +
                   "@ taken");
      f.sourceText = rest;
      Characters();
      steps_->push_back(
          PointedSourceStep{std::move(f), std::string(PointerText(titl_value)), std::move(title)});
      return;
    }
    std::string text = title;
    if (!rest.empty()) text += (text.empty() ? "" : "; ") + rest;
    if (text.empty()) text = "Source " + Text(r.xref);
    f.sourceText = CutAtWord(text, kSourceWidth);
    Characters();
    steps_->push_back(std::move(f));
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
    // The address's parts, where the text does not already hold them: programs write the
    // text, the parts, or both.
    std::string all;
    for (const std::string& l : lines) all += Upper(l) + "\n";
    auto add = [&](std::string l) {
      if (l.empty() || all.find(Upper(l)) != std::string::npos) return;
      all += Upper(l) + "\n";
      lines.push_back(std::move(l));
    };
    for (const char* tag : {"ADR1", "ADR2", "ADR3"}) add(Text(r.ChildValue(a, tag)));
    const std::string post = Text(r.ChildValue(a, "POST")), city = Text(r.ChildValue(a, "CITY"));
    if (!post.empty() && !city.empty() && all.find(Upper(post)) == std::string::npos &&
        all.find(Upper(city)) == std::string::npos) {
      add(post + " " + city);
    } else {
      add(post);
      add(city);
    }
    for (const char* tag : {"STAE", "CTRY"}) add(Text(r.ChildValue(a, tag)));
    if (lines.empty()) return;
    database::MailFields f;
    f.mailKey = key.empty() ? Key(owner) : key;
    f.addressLines[0] = owner;
    for (std::size_t k = 0; k < lines.size() && k + 1 < f.addressLines.size(); ++k) {
      f.addressLines[k + 1] = CutAtWord(lines[k], kAddressWidth);
    }
    Characters();
    steps_->push_back(MailStep{std::move(f)});
  }

  Cp437Converter conv_;
  const database::NameKeyRule& rule_;
  const bool seven_;                    // a 7.0 file
  std::string unescaped_;               // scratch for Unescape
  CharacterStep told_{0, 0, 0};         // the converter's counts the steps took so far
  std::vector<Step>* steps_ = nullptr;  // of the record being converted
  std::int32_t places_ = 0;             // of the record being converted
  std::string name_original_;           // of the person being converted, when kept
};

// Writes the steps of the converted records, in the order of the file: numbers the places,
// keeps the report and the counts.
class Store {
 public:
  // `people`: the persons the first pass counted.
  Store(database::RecordWriter& out, ImportResult& result, std::int64_t people, Charset charset)
      : out_(out), result_(result), people_(people), titles_conv_(charset) {}

  void Write(std::vector<Step>& steps) {
    codes_.clear();
    for (Step& step : steps) std::visit([this](auto& s) { Apply(s); }, step);
  }

 private:
  void Check(int status, const char* what) {
    if (status != 0) throw WriteFailure{status, what};
  }
  std::int32_t Code(std::int32_t place) const {
    return place == 0 ? 0 : codes_[static_cast<std::size_t>(place - 1)];
  }
  void Apply(ReportStep& s) { result_.report.Add(s.line, s.kind, s.text); }
  void Apply(PlaceStep& s) {
    const PlaceNames::Found place =
        places_.Find(s.cleaned, static_cast<std::int32_t>(result_.counts.places + 1));
    codes_.push_back(place.code);
    if (!place.added) return;
    ++result_.counts.places;
    CountReadable(result_.counts.place_texts, s.form, s.script);
    if (place.name != s.cleaned) {
      ++result_.counts.places_shortened;
      result_.report.Shortened(s.line, "place \"" + QuoteCp437(s.cleaned, 200) + "\" to \"" +
                                           QuoteCp437(place.name, 200) + "\"");
    }
    Check(out_.AddLocation({place.code, place.name}), "location");
    if (!s.original.empty() && s.original != Cp437ToUtf8(place.name)) {
      Check(out_.AddSpelling(database::SpellingKind::kPlace, place.code, place.name, s.original),
            "original spelling");
      ++result_.counts.places_kept;
    }
  }
  void Apply(TextStep& s) {
    CountReadable(s.name ? result_.counts.names : result_.counts.others, s.form, s.script);
  }
  void Apply(CharacterStep& s) {
    result_.counts.characters_replaced += s.replaced;
    result_.counts.invalid_bytes += s.invalid;
    result_.counts.unknown_signs += s.unknown;
  }
  void Apply(database::PersonFields& f) {
    for (std::int32_t& p : f.placeCodes) p = Code(p);
    if (result_.counts.people == people_) throw InputChanged{};  // more than the first pass saw
    ++result_.counts.people;
    Check(out_.AddPerson(f), "person");
    person_ = f.code;
    person_name_ = f.name;
    // The person file's index builds and sync go on beside the writing of the rest.
    if (result_.counts.people == people_) {
      Check(out_.ClosePersonsAside(), "person");
      Check(out_.WriteHeldSpellings(), "original spelling");
    }
  }
  void Apply(NameStep& s) {
    Check(out_.AddSpelling(database::SpellingKind::kName, person_, person_name_, s.original),
          "original spelling");
    ++result_.counts.names_kept;
  }
  void Apply(database::MarriageFields& f) {
    for (std::int32_t& p : f.placeCodes) p = Code(p);
    ++result_.counts.families;
    Check(out_.AddMarriage(f), "marriage");
  }
  void Apply(database::SourceFields& f) {
    ++result_.counts.sources;
    Check(out_.AddSource(f), "source");
  }
  void Apply(MailStep& s) {
    s.fields.code = static_cast<std::int32_t>(++result_.counts.addresses);
    Check(out_.AddMail(s.fields), "address");
  }
  void Apply(TitleStep& s) {
    auto pending = pointed_.find(s.xref);
    if (pending != pointed_.end()) {
      for (PointedSourceStep& p : pending->second) WritePointed(p, s.raw);
      pointed_.erase(pending);
    }
    titles_.emplace(std::move(s.xref), std::move(s.raw));
  }
  void Apply(PointedSourceStep& s) {
    ++result_.counts.sources;
    auto title = titles_.find(s.pointer);
    if (title != titles_.end())
      WritePointed(s, title->second);
    else
      pointed_[s.pointer].push_back(std::move(s));
  }
  // The title a record gave, converted and counted as the converters count a text.
  std::string TitleText(std::string_view raw) {
    const std::int64_t replaced = titles_conv_.replaced(), invalid = titles_conv_.invalid(),
                       unknown = titles_conv_.unknown();
    std::string t = Trim(titles_conv_.Convert(raw));
    if (!titles_conv_.last_script().empty())
      CountScript(result_.counts.others, titles_conv_.last_script());
    result_.counts.characters_replaced += titles_conv_.replaced() - replaced;
    result_.counts.invalid_bytes += titles_conv_.invalid() - invalid;
    result_.counts.unknown_signs += titles_conv_.unknown() - unknown;
    return t;
  }
  void WritePointed(PointedSourceStep& s, std::string_view raw) {
    const std::string title = TitleText(raw);
    std::string text = title.empty() ? s.fallback : title;
    if (!s.fields.sourceText.empty()) text += (text.empty() ? "" : "; ") + s.fields.sourceText;
    if (text.empty()) text = "Source @" + s.pointer + "@";
    s.fields.sourceText = CutAtWord(text, kSourceWidth);
    Check(out_.AddSource(s.fields), "source");
  }

 public:
  // The sources whose title points to a record the file does not hold: their own text.
  void Finish() {
    for (auto& [pointer, sources] : pointed_) {
      for (PointedSourceStep& p : sources) WritePointed(p, {});
    }
    pointed_.clear();
  }

 private:
  database::RecordWriter& out_;
  ImportResult& result_;
  const std::int64_t people_;
  PlaceNames places_;
  std::vector<std::int32_t> codes_;  // of the record being written, by its place numbers
  std::int32_t person_ = 0;          // the person written last, whose name a NameStep keeps
  std::string person_name_;
  Cp437Converter titles_conv_;                           // for the titles sources take
  std::unordered_map<std::string, std::string> titles_;  // raw, by cross-reference (TitleStep)
  std::unordered_map<std::string, std::vector<PointedSourceStep>> pointed_;  // by the pointer
};

// A record and what converting it asks of the writing side.
struct ConvertSlot {
  CodedRecord in;
  std::vector<Step> steps;
};

class ConvertJob : public SlotJob<ConvertSlot> {
 public:
  ConvertJob(std::vector<std::unique_ptr<Converter>>& converters, Store& store)
      : SlotJob(std::vector<ConvertSlot>(kRecordsPerJob)), converters_(converters), store_(store) {}
  void Convert(std::size_t worker) {
    for (ConvertSlot& slot : filled()) {
      slot.steps.clear();
      converters_[worker]->Convert(slot.in, slot.steps);
    }
  }
  void Write() {
    for (ConvertSlot& slot : filled()) store_.Write(slot.steps);
  }

 private:
  std::vector<std::unique_ptr<Converter>>& converters_;
  Store& store_;
};

}  // namespace

void ConvertRecords(const ImportRequest& request, LinkIndex& ix, Charset charset,
                    const database::NameKeyRule& rule, database::RecordWriter& out,
                    LineReader& lines, Report& line_report, ProgressTicker& ticker,
                    SharedTransliteration& latin, ImportResult& result) {
  const std::size_t workers =
      request.convert_threads == 0 ? ConvertersFor(ix.records) : request.convert_threads - 1;
  // Everything the jobs refer to is made before the pipeline, and so outlives it.
  std::vector<std::unique_ptr<Converter>> converters;
  for (std::size_t w = 0; w < std::max<std::size_t>(1, workers); ++w)
    converters.push_back(std::make_unique<Converter>(ix, charset, rule, latin));
  Store store(out, result, ix.persons, charset);
  RecordReader records(lines, line_report);
  std::int64_t n = 0, people = 0, families = 0, sources = 0;
  OrderedPipeline<ConvertJob> pipeline(ModeFor(workers), workers);
  FillInOrder<ConvertJob>(
      pipeline, [&] { return std::make_unique<ConvertJob>(converters, store); },
      [&](ConvertSlot& slot) {
        if (!records.Next(slot.in.record)) return false;
        PollCancel(request, ++n);
        ticker.Tick(people);
        CodedRecord& in = slot.in;
        const std::string& tag = in.record.tag();
        in.code = tag == "INDI"   ? static_cast<std::int32_t>(++people)
                  : tag == "FAM"  ? static_cast<std::int32_t>(++families)
                  : tag == "SOUR" ? static_cast<std::int32_t>(++sources)
                                  : 0;
        // The links come off the tapes here, on the one thread that reads in order.
        if (tag == "INDI")
          in.links.ReadPerson(ix.person_links);
        else if (tag == "FAM")
          in.links.ReadFamily(ix.family_links);
        return true;
      });
  store.Finish();
}

}  // namespace zt::gedcom
