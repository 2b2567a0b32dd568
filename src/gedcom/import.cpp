// The GEDCOM import. Two passes over the file: the first numbers the records and keeps only a
// compact index of cross-references and family links (so a file of a million people is never
// held whole); the second converts each record and writes it. The five files are built in a
// temporary folder inside the data folder and moved into place only when complete.
#include "gedcom/import.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "database/record_layouts.h"
#include "database/record_writer.h"
#include "gedcom/charset.h"
#include "gedcom/date.h"
#include "gedcom/line_reader.h"
#include "gedcom/name_rule.h"
#include "gedcom/names.h"
#include "gedcom/xref_index.h"
#include "platform/dos.h"
#include "platform/record_manager/engine.h"
#include "platform/text.h"

namespace zt::gedcom {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReferenceWidth = 15;
constexpr std::size_t kPlaceWidth = 40;
constexpr std::size_t kSourceWidth = 234;
constexpr std::size_t kAddressWidth = 40;
constexpr int kCancelPollRecords = 256;

enum Kind : std::uint8_t { kUnseen = 0, kIndi, kFam, kSour, kOther };

// The record manager reaches its files by host path alone; this maps the DOS names the
// writer uses to files of one host folder.
class FolderDos final : public platform::Dos {
 public:
  explicit FolderDos(fs::path dir) : dir_(std::move(dir)) {}
  int FindFirst(std::string_view dos_path) override {
    std::error_code ec;
    return fs::exists(HostPath(dos_path), ec) ? platform::find_result::kFound
                                              : platform::find_result::kNoSuchFile;
  }
  std::unique_ptr<platform::DosFile> Open(std::string_view, platform::OpenMode,
                                          int& error) override {
    error = platform::dos_error::kPathFileAccess;  // nothing here opens files by handle
    return nullptr;
  }
  int Delete(std::string_view dos_path) override {
    std::error_code ec;
    return fs::remove(HostPath(dos_path), ec) ? 0 : platform::dos_error::kFileNotFound;
  }
  std::string HostPath(std::string_view dos_path) override {
    std::string p(dos_path);
    if (p.empty() || p.back() == ':') return {};
    std::size_t cut = p.find_last_of("\\/:");
    if (cut != std::string::npos) p.erase(0, cut + 1);
    if (p.empty()) return {};
    return (dir_ / p).string();
  }

 private:
  fs::path dir_;
};

// Removes a folder and all in it when the import leaves by any path.
class TempFolder {
 public:
  TempFolder() = default;
  explicit TempFolder(fs::path path) : path_(std::move(path)) {}
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A folder of a unique name inside `parent`; empty on failure.
fs::path MakeTempFolder(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Blocks the signals that would end the program while the files are moved into place.
class SignalHold {
 public:
  SignalHold() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalHold() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t old_;
};

struct WriteFailure {
  int status;
  std::string what;
};

struct Cancelled {};

std::string_view PointerText(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (value.size() < 3 || value.front() != '@' || value.back() != '@') return {};
  value = value.substr(1, value.size() - 2);
  if (value == "VOID") return {};  // the 7.0 null pointer
  return value;
}

bool IsPointer(std::string_view value) {
  std::string_view v = value;
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  return !v.empty() && v.front() == '@';
}

// The FAMC line giving the person's parents: the birth family when PEDI says which, else
// one without PEDI, else the first.
int ChooseFamc(const Record& r) {
  int best = -1, best_rank = 9;
  for (int k = r.Child(0, "FAMC"); k >= 0; k = r.Child(0, "FAMC", k)) {
    std::string pedi = Upper(Trim(r.ChildValue(k, "PEDI")));
    int rank = pedi == "BIRTH" ? 0 : pedi.empty() ? 1 : 2;
    if (rank < best_rank) {
      best = k;
      best_rank = rank;
    }
  }
  return best;
}

struct HeadInfo {
  bool seen = false;
  std::string char_value;  // raw CHAR value
  std::int64_t char_line = 0;
  std::string version;  // GEDC VERS
};

// What the first pass keeps.
struct Index {
  struct Info {
    std::uint8_t kind = kUnseen;
    std::uint32_t code = 0;
    std::uint32_t line = 0;
  };
  XrefIndex xrefs;
  std::vector<Info> info;                 // per xref id
  std::vector<std::uint32_t> famc;        // per person (code - 1): xref id of the parents' family
  std::vector<std::uint32_t> husb, wife;  // per family (code - 1): xref ids
  std::vector<std::pair<std::uint32_t, std::uint32_t>> children;  // (child id, family code)
  HeadInfo head;
  std::int64_t records = 0;

  // Resolved after the pass.
  std::vector<std::int32_t> parents;             // per person: family code
  std::vector<std::int32_t> husband, wife_code;  // per family: person codes
  std::unordered_set<std::int32_t> cut;          // persons whose parent link closed a loop

  std::uint32_t Intern(std::string_view x) {
    std::uint32_t id = xrefs.Intern(x);
    if (info.size() < xrefs.size()) info.resize(xrefs.size());
    return id;
  }
  std::int32_t Resolve(std::string_view pointer, Kind kind) const {
    if (pointer.empty()) return 0;
    std::uint32_t id = xrefs.Find(pointer);
    if (id == kNoId || info[id].kind != kind) return 0;
    return static_cast<std::int32_t>(info[id].code);
  }
  std::int32_t ResolveId(std::uint32_t id, Kind kind) const {
    if (id == kNoId || info[id].kind != kind) return 0;
    return static_cast<std::int32_t>(info[id].code);
  }
};

void Define(Index& ix, const Record& r, Kind kind, std::uint32_t code, Report& report) {
  if (r.xref.empty()) return;
  std::uint32_t id = ix.Intern(r.xref);
  Index::Info& info = ix.info[id];
  if (info.kind != kUnseen) {
    report.Repaired(r.root().line,
                    "cross-reference @" + Quote(r.xref) + "@ already used on line " +
                        std::to_string(info.line) +
                        ": this record gets its own code, pointers lead to the first");
    return;
  }
  info.kind = kind;
  info.code = code;
  info.line = static_cast<std::uint32_t>(std::min<std::int64_t>(r.root().line, 0xFFFFFFFF));
}

std::uint32_t PointerId(Index& ix, std::string_view value) {
  std::string_view p = PointerText(value);
  return p.empty() ? kNoId : ix.Intern(p);
}

void Poll(const ImportRequest& request, std::int64_t n) {
  if (n % kCancelPollRecords == 0 && request.cancelled && request.cancelled()) throw Cancelled{};
}

// First pass: numbers the records, notes the links, reads the header.
void FirstPass(const ImportRequest& request, Index& ix, LineReader& lines, Report& report) {
  RecordReader records(lines, report);
  Record r;
  std::uint32_t persons = 0, families = 0, sources = 0;
  while (records.Next(r)) {
    Poll(request, ++ix.records);
    const std::string& tag = r.tag();
    if (tag == "INDI") {
      Define(ix, r, kIndi, ++persons, report);
      int k = ChooseFamc(r);
      ix.famc.push_back(k < 0 ? kNoId : PointerId(ix, r.nodes[static_cast<std::size_t>(k)].value));
    } else if (tag == "FAM") {
      Define(ix, r, kFam, ++families, report);
      ix.husb.push_back(PointerId(ix, r.ChildValue(0, "HUSB")));
      ix.wife.push_back(PointerId(ix, r.ChildValue(0, "WIFE")));
      for (int k = r.Child(0, "CHIL"); k >= 0; k = r.Child(0, "CHIL", k)) {
        std::uint32_t id = PointerId(ix, r.nodes[static_cast<std::size_t>(k)].value);
        if (id != kNoId) ix.children.emplace_back(id, families);
      }
    } else if (tag == "SOUR") {
      Define(ix, r, kSour, ++sources, report);
    } else if (tag == "HEAD" && !ix.head.seen) {
      ix.head.seen = true;
      int c = r.Child(0, "CHAR");
      if (c >= 0) {
        ix.head.char_value = r.nodes[static_cast<std::size_t>(c)].value;
        ix.head.char_line = r.nodes[static_cast<std::size_t>(c)].line;
      }
      int g = r.Child(0, "GEDC");
      if (g >= 0) ix.head.version = Trim(r.ChildValue(g, "VERS"));
    } else if (!r.xref.empty()) {
      Define(ix, r, kOther, 0, report);
    }
  }
  if (!records.saw_trailer() && ix.records > 0) {
    report.Repaired(lines.line_number(), "the file ends without its TRLR line (cut short?)");
  }
}

// Resolves the links and breaks every loop of people who would be their own ancestors.
void Resolve(Index& ix) {
  const std::size_t n = ix.famc.size();
  ix.parents.assign(n, 0);
  std::vector<bool> had_famc(n, false);
  for (std::size_t p = 0; p < n; ++p) {
    had_famc[p] = ix.famc[p] != kNoId;
    ix.parents[p] = ix.ResolveId(ix.famc[p], kFam);
  }
  // A child listed by a family but without a FAMC line of its own still has those parents.
  for (auto [child, family] : ix.children) {
    std::int32_t c = ix.ResolveId(child, kIndi);
    if (c > 0 && !had_famc[static_cast<std::size_t>(c - 1)] &&
        ix.parents[static_cast<std::size_t>(c - 1)] == 0) {
      ix.parents[static_cast<std::size_t>(c - 1)] = static_cast<std::int32_t>(family);
    }
  }
  std::vector<std::uint32_t>().swap(ix.famc);
  decltype(ix.children)().swap(ix.children);
  ix.husband.resize(ix.husb.size());
  ix.wife_code.resize(ix.wife.size());
  for (std::size_t f = 0; f < ix.husb.size(); ++f) {
    ix.husband[f] = ix.ResolveId(ix.husb[f], kIndi);
    ix.wife_code[f] = ix.ResolveId(ix.wife[f], kIndi);
  }

  // Depth-first walk up the parent links; a link to a person still on the path closes a loop.
  std::vector<std::uint8_t> state(n, 0);  // 0 new, 1 on the path, 2 done
  std::vector<std::pair<std::int32_t, int>> stack;
  auto parent_of = [&](std::int32_t p, int which) -> std::int32_t {
    std::int32_t fam = ix.parents[static_cast<std::size_t>(p - 1)];
    if (fam <= 0 || static_cast<std::size_t>(fam) > ix.husband.size()) return 0;
    return which == 0 ? ix.husband[static_cast<std::size_t>(fam - 1)]
                      : ix.wife_code[static_cast<std::size_t>(fam - 1)];
  };
  for (std::size_t start = 1; start <= n; ++start) {
    if (state[start - 1] != 0) continue;
    stack.emplace_back(static_cast<std::int32_t>(start), 0);
    state[start - 1] = 1;
    while (!stack.empty()) {
      auto& [p, next] = stack.back();
      if (next >= 2) {
        state[static_cast<std::size_t>(p - 1)] = 2;
        stack.pop_back();
        continue;
      }
      std::int32_t q = parent_of(p, next++);
      if (q <= 0) continue;
      std::uint8_t s = state[static_cast<std::size_t>(q - 1)];
      if (s == 1) {
        ix.parents[static_cast<std::size_t>(p - 1)] = 0;
        ix.cut.insert(p);
        next = 2;
      } else if (s == 0) {
        state[static_cast<std::size_t>(q - 1)] = 1;
        stack.emplace_back(q, 0);
      }
    }
  }
}

// The character set of the second pass, from the first bytes, the header and the bytes seen.
Charset ChooseCharset(const LineReader& lines, const HeadInfo& head, Report& report) {
  const Sniffed& s = lines.sniffed();
  if (s.known) return s.charset;
  bool seven = !head.version.empty() && head.version[0] == '7';
  if (seven) return Charset::kUtf8;
  std::string declared = Trim(head.char_value);
  if (declared.empty()) {
    if (lines.LooksUtf8()) {
      report.Repaired(0, "no CHAR line, and the text is UTF-8: read as UTF-8");
      return Charset::kUtf8;
    }
    return Charset::kAnsel;
  }
  NamedCharset named = CharsetFromName(declared);
  if (!named.known) {
    Charset cs = lines.LooksUtf8() ? Charset::kUtf8 : Charset::kAnsi;
    report.Repaired(head.char_line, "character set \"" + Quote(declared) + "\" unknown: read as " +
                                        CharsetName(cs));
    return cs;
  }
  if (named.charset != Charset::kUtf8 && named.charset != Charset::kUtf16Le && lines.LooksUtf8()) {
    report.Repaired(head.char_line, std::string("CHAR says ") + CharsetName(named.charset) +
                                        " but the text is UTF-8: read as UTF-8");
    return Charset::kUtf8;
  }
  if (named.charset == Charset::kUtf16Le) return Charset::kUtf8;  // no zero bytes: not UTF-16
  return named.charset;
}

// Second pass: converts and writes each record.
class Writer {
 public:
  Writer(const ImportRequest& request, const Index& ix, Charset charset,
         const database::NameKeyRule& rule, database::RecordWriter& out, ImportResult& result)
      : request_(request),
        ix_(ix),
        conv_(charset),
        rule_(rule),
        out_(out),
        result_(result),
        report_(result.report) {}

  // `line_report` takes what the line reader finds again on this second reading.
  void Run(LineReader& lines, Report& line_report) {
    RecordReader records(lines, line_report);
    Record r;
    std::int64_t n = 0;
    while (records.Next(r)) {
      Poll(request_, ++n);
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
  }

 private:
  std::string Text(std::string_view raw) { return Trim(conv_.Convert(raw)); }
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
      report_.Repaired(r.nodes[static_cast<std::size_t>(d)].line, Quote(nd.note, 200));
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
    std::string text = Text(r.nodes[static_cast<std::size_t>(p)].value);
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
    Check(out_.AddLocation({code, name}), "location");
    return code;
  }

  void Person(const Record& r) {
    database::PersonFields f;
    f.code = static_cast<std::int32_t>(++result_.counts.people);
    int n = r.Child(0, "NAME");
    if (n < 0) {
      report_.Repaired(r.root().line, "person without a NAME line: name left blank");
    } else {
      std::string value = Text(r.nodes[static_cast<std::size_t>(n)].value);
      NameParts parts = !value.empty() ? SplitName(value)
                                       : NameFromPieces(Text(r.ChildValue(n, "GIVN")),
                                                        Text(r.ChildValue(n, "SURN")),
                                                        Text(r.ChildValue(n, "NSFX")));
      ChosenName chosen = ChooseName(
          parts, [this](const std::string& s) { return Key(s); }, rule_.surname_open,
          rule_.surname_close);
      if (chosen.shortened) {
        report_.Repaired(r.nodes[static_cast<std::size_t>(n)].line,
                         "name shortened to \"" + Quote(chosen.name, 200) + "\"");
      }
      f.name = chosen.name;
      f.nameKey = chosen.key;
      if (f.name.empty()) {
        report_.Repaired(r.nodes[static_cast<std::size_t>(n)].line, "empty name left blank");
      }
    }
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
  const Index& ix_;
  Cp437Converter conv_;
  const database::NameKeyRule& rule_;
  database::RecordWriter& out_;
  ImportResult& result_;
  Report& report_;
  std::unordered_map<std::string, std::int32_t> places_;
};

// The database files already in the folder (names matched without regard to case).
std::vector<fs::path> ExistingDatabase(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = Upper(entry.path().filename().string());
    for (const auto& layout : database::kFileLayouts) {
      if (name == layout.file_name) found.push_back(entry.path());
    }
  }
  return found;
}

void SyncFolder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
}

// Moves the finished files into the data folder. The old ones go to a folder of their own
// first, so that a failure puts everything back as it was.
bool MoveIntoPlace(const fs::path& built, const fs::path& dir, const std::vector<fs::path>& old,
                   std::string& error) {
  SignalHold hold;
  fs::path backup;
  std::vector<std::pair<fs::path, fs::path>> moved;  // (from, to), undone in reverse on failure
  auto undo = [&] {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      std::error_code ec;
      fs::rename(it->second, it->first, ec);
    }
    std::error_code ec;
    if (!backup.empty()) fs::remove(backup, ec);  // only when empty: nothing old is ever lost
  };
  auto move = [&](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
      error = "cannot move " + from.string() + " to " + to.string() + ": " + ec.message();
      return false;
    }
    moved.emplace_back(from, to);
    return true;
  };
  if (!old.empty()) {
    backup = MakeTempFolder(dir, ".zt-import-old-");
    if (backup.empty()) {
      error = "cannot make a folder in " + dir.string() + ": " + std::strerror(errno);
      return false;
    }
    for (const auto& p : old) {
      if (!move(p, backup / p.filename())) {
        undo();
        return false;
      }
    }
  }
  for (const auto& layout : database::kFileLayouts) {
    std::string name(layout.file_name);
    if (!move(built / name, dir / name)) {
      undo();
      return false;
    }
  }
  SyncFolder(dir);
  std::error_code ec;
  if (!backup.empty()) fs::remove_all(backup, ec);
  return true;
}

}  // namespace

ImportResult ImportGedcom(const ImportRequest& request) {
  ImportResult result;
  result.report = Report(request.report_cap);
  auto fail = [&](ImportStatus status, std::string message) {
    result.status = status;
    result.message = std::move(message);
    return result;
  };

  std::error_code ec;
  fs::path dir =
      fs::absolute(request.data_dir.empty() ? fs::path(".") : fs::path(request.data_dir), ec);
  bool made_dir = false;
  if (!fs::exists(dir, ec)) {
    if (!fs::create_directories(dir, ec)) {
      return fail(ImportStatus::kWriteFailed,
                  "cannot make the folder " + dir.string() + ": " + ec.message());
    }
    made_dir = true;
  } else if (!fs::is_directory(dir, ec)) {
    return fail(ImportStatus::kWriteFailed, dir.string() + " is not a folder");
  }
  // A folder made for this import goes again when the import fails.
  struct MadeFolder {
    fs::path path;
    bool keep = false;
    ~MadeFolder() {
      std::error_code e;
      if (!path.empty() && !keep) fs::remove(path, e);  // only when empty
    }
  } made{made_dir ? dir : fs::path()};

  std::vector<fs::path> old = ExistingDatabase(dir);
  if (!old.empty() && !request.replace) {
    made.keep = true;
    return fail(ImportStatus::kDatabaseExists,
                dir.string() + " already holds a database; ask for it to be replaced");
  }

  const database::NameKeyRule rule = request.rule ? *request.rule : DefaultNameKeyRule();
  Index ix;
  Charset charset;
  try {
    {
      FileSource file(request.gedcom_path);
      if (!file.ok()) {
        return fail(ImportStatus::kCannotRead,
                    "cannot open " + request.gedcom_path + ": " + std::strerror(errno));
      }
      LineReader lines(file, result.report);
      FirstPass(request, ix, lines, result.report);
      if (lines.read_error())
        return fail(ImportStatus::kCannotRead, "cannot read " + request.gedcom_path);
      result.counts.lines = lines.line_number();
      if (!ix.head.seen && ix.famc.empty() && ix.husb.empty()) {
        return fail(ImportStatus::kNotGedcom, request.gedcom_path + " holds no GEDCOM records");
      }
      if (!ix.head.seen) result.report.Repaired(1, "the file does not start with a HEAD record");
      charset = ChooseCharset(lines, ix.head, result.report);
    }
    result.charset = CharsetName(charset);
    Resolve(ix);

    fs::path built_path = MakeTempFolder(dir, ".zt-import-");
    if (built_path.empty()) {
      return fail(ImportStatus::kWriteFailed,
                  "cannot make a folder in " + dir.string() + ": " + std::strerror(errno));
    }
    TempFolder built(built_path);
    {
      FolderDos dos(built.path());
      platform::RecordEngine engine(dos);
      database::RecordWriter out(engine, "", rule);
      out.SetBulkLoad(true);  // the files are built aside and moved into place only when whole
      if (int s = out.Open(); s != 0) {
        return fail(ImportStatus::kWriteFailed,
                    "cannot create the database files (status " + std::to_string(s) + ")");
      }
      FileSource file(request.gedcom_path);
      if (!file.ok()) return fail(ImportStatus::kCannotRead, "cannot open " + request.gedcom_path);
      Report second_pass_lines(0);  // the first pass has reported the lines themselves
      LineReader lines(file, second_pass_lines);
      Writer writer(request, ix, charset, rule, out, result);
      writer.Run(lines, second_pass_lines);
      if (lines.read_error())
        return fail(ImportStatus::kCannotRead, "cannot read " + request.gedcom_path);
      if (int s = out.Close(); s != 0) {
        return fail(ImportStatus::kWriteFailed,
                    "cannot finish the database files (status " + std::to_string(s) + ")");
      }
    }
    if (request.cancelled && request.cancelled()) throw Cancelled{};
    std::string error;
    if (!MoveIntoPlace(built.path(), dir, old, error))
      return fail(ImportStatus::kWriteFailed, error);
    made.keep = true;
  } catch (const Cancelled&) {
    return fail(ImportStatus::kCancelled, "import interrupted; the folder is as it was");
  } catch (const WriteFailure& w) {
    return fail(ImportStatus::kWriteFailed, std::string("cannot write a ") + w.what +
                                                " record (status " + std::to_string(w.status) +
                                                ")");
  } catch (const std::bad_alloc&) {
    return fail(ImportStatus::kWriteFailed, "out of memory");
  }
  return result;
}

void PrintImportReport(const ImportResult& result, std::ostream& out) {
  result.report.Print(out);
  const ImportCounts& c = result.counts;
  out << "people " << c.people << ", families " << c.families << ", places " << c.places
      << ", sources " << c.sources << ", addresses " << c.addresses << "\n";
  if (!result.charset.empty()) out << "character set " << result.charset << "\n";
  if (c.characters_replaced > 0) {
    out << c.characters_replaced << " characters CP437 lacks replaced by their closest letters\n";
  }
  if (c.invalid_bytes > 0) out << c.invalid_bytes << " bytes not valid in the character set\n";
  out << result.report.skipped() << " lines skipped, " << result.report.repaired() << " repaired\n";
}

}  // namespace zt::gedcom
