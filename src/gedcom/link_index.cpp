// The first pass and the resolution of its links.
#include "gedcom/link_index.h"

#include <algorithm>
#include <memory>

#include "gedcom/convert_pipeline.h"
#include "gedcom/progress.h"
#include "gedcom/transliterate.h"
#include "platform/text.h"

namespace zt::gedcom {
namespace {

constexpr int kCancelPollRecords = 256;

void Define(LinkIndex& ix, const Record& r, Kind kind, std::uint32_t code, Report& report) {
  if (r.xref.empty()) return;
  std::uint32_t id = ix.Intern(r.xref);
  LinkIndex::Info& info = ix.info[id];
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

std::uint32_t PointerId(LinkIndex& ix, std::string_view value) {
  std::string_view p = PointerText(value);
  return p.empty() ? kNoId : ix.Intern(p);
}

void ReadHead(LinkIndex& ix, const Record& r) {
  ix.head.seen = true;
  int c = r.Child(0, "CHAR");
  if (c >= 0) {
    ix.head.char_value = r.nodes[static_cast<std::size_t>(c)].value;
    ix.head.char_line = r.nodes[static_cast<std::size_t>(c)].line;
  }
  int g = r.Child(0, "GEDC");
  if (g >= 0) ix.head.version = Trim(r.ChildValue(g, "VERS"));
}

// Every person's parents' family as a code; a child listed by a family but without a FAMC
// line of its own still has those parents.
void ResolveCodes(LinkIndex& ix) {
  const std::size_t n = ix.famc.size();
  ix.parents.assign(n, 0);
  std::vector<bool> had_famc(n, false);
  for (std::size_t p = 0; p < n; ++p) {
    had_famc[p] = ix.famc[p] != kNoId;
    ix.parents[p] = ix.ResolveId(ix.famc[p], kFam);
  }
  for (auto [child, family] : ix.children) {
    std::int32_t c = ix.ResolveId(child, kIndi);
    if (c > 0 && !had_famc[static_cast<std::size_t>(c - 1)] &&
        ix.parents[static_cast<std::size_t>(c - 1)] == 0) {
      ix.parents[static_cast<std::size_t>(c - 1)] = static_cast<std::int32_t>(family);
    }
  }
  decltype(ix.children)().swap(ix.children);
  ix.husband.resize(ix.husb.size());
  ix.wife_code.resize(ix.wife.size());
  for (std::size_t f = 0; f < ix.husb.size(); ++f) {
    ix.husband[f] = ix.ResolveId(ix.husb[f], kIndi);
    ix.wife_code[f] = ix.ResolveId(ix.wife[f], kIndi);
  }
}

// Depth-first walk up the parent links; a link to a person still on the path closes a loop
// and is dropped.
void BreakLoops(LinkIndex& ix, std::vector<bool>& cut) {
  const std::size_t n = ix.parents.size();
  cut.assign(n, false);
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
        cut[static_cast<std::size_t>(p - 1)] = true;
        next = 2;
      } else if (s == 0) {
        state[static_cast<std::size_t>(q - 1)] = 1;
        stack.emplace_back(q, 0);
      }
    }
  }
}

}  // namespace

void PollCancel(const ImportRequest& request, std::int64_t records) {
  if (records % kCancelPollRecords == 0 && request.cancelled && request.cancelled())
    throw Cancelled{};
}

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

std::uint32_t LinkIndex::Intern(std::string_view x) {
  std::uint32_t id = xrefs.Intern(x);
  if (info.size() < xrefs.size()) info.resize(xrefs.size());
  return id;
}

std::int32_t LinkIndex::ResolveId(std::uint32_t id, Kind kind) const {
  if (id == kNoId || info[id].kind != kind) return 0;
  return static_cast<std::int32_t>(info[id].code);
}

namespace {

// The codes handed out so far, in the order of the file.
struct Numbers {
  std::uint32_t persons = 0, families = 0, sources = 0;
};

// What the first pass keeps of one record.
void IndexRecord(LinkIndex& ix, const Record& r, Numbers& numbers, Report& report) {
  const std::string& tag = r.tag();
  if (tag == "INDI") {
    Define(ix, r, kIndi, ++numbers.persons, report);
    int k = ChooseFamc(r);
    ix.famc.push_back(k < 0 ? kNoId : PointerId(ix, r.nodes[static_cast<std::size_t>(k)].value));
  } else if (tag == "FAM") {
    Define(ix, r, kFam, ++numbers.families, report);
    ix.husb.push_back(PointerId(ix, r.ChildValue(0, "HUSB")));
    ix.wife.push_back(PointerId(ix, r.ChildValue(0, "WIFE")));
    for (const char* t : {"HUSB", "WIFE", "CHIL"}) {
      for (int k = r.Child(0, t); k >= 0; k = r.Child(0, t, k)) {
        std::uint32_t id = PointerId(ix, r.nodes[static_cast<std::size_t>(k)].value);
        ix.family_pointers.push_back(id);
        if (t[0] == 'C' && id != kNoId) ix.children.emplace_back(id, numbers.families);
      }
    }
    ix.family_pointers_end.push_back(static_cast<std::uint32_t>(ix.family_pointers.size()));
  } else if (tag == "SOUR") {
    Define(ix, r, kSour, ++numbers.sources, report);
  } else if (tag == "HEAD" && !ix.head.seen) {
    ReadHead(ix, r);
  } else if (!r.xref.empty()) {
    Define(ix, r, kOther, 0, report);
  }
}

// Reading the lines into records and looking up their cross-references take about as long
// as each other, so records read on the calling thread are indexed on another, in the order
// of the file. What the reading reported for a record goes into the report just before what
// indexing it reports, as when one thread does both. A job is filled again once indexed.
struct IndexSlot {
  Record record;
  Report read;  // what reading the record reported
};

class IndexJob : public SlotJob<IndexSlot> {
 public:
  IndexJob(LinkIndex& ix, Numbers& numbers, Report& report, std::size_t report_cap)
      : SlotJob(std::vector<IndexSlot>(kRecordsPerJob, {{}, Report(report_cap)})),
        ix_(ix),
        numbers_(numbers),
        report_(report) {}
  void Write() {
    for (IndexSlot& slot : filled()) {
      slot.read.MoveInto(report_);
      IndexRecord(ix_, slot.record, numbers_, report_);
    }
  }

 private:
  LinkIndex& ix_;
  Numbers& numbers_;
  Report& report_;
};

// Below this size the file is read and indexed on the calling thread alone.
constexpr std::int64_t kThreadedIndexBytes = 4 << 20;

}  // namespace

void FirstPass(const ImportRequest& request, LinkIndex& ix, LineReader& lines, Report& read,
               Report& report, ProgressTicker& ticker, std::int64_t file_size,
               SharedTransliteration* latin) {
  bool prepared = false;
  Numbers numbers;
  // Threads asked for are used; left to the import, only for a file worth them.
  const bool threaded =
      request.convert_threads > 1 ||
      (request.convert_threads == 0 && (file_size < 0 || file_size >= kThreadedIndexBytes));
  // Made before the pipeline, whose jobs refer to them, and so outliving it.
  RecordReader records(lines, read);
  std::int64_t n = 0;
  std::uint32_t persons = 0;  // read so far, for the progress line
  OrderedPipeline<IndexJob> pipeline(threaded ? PipelineMode::kWriterOnly : PipelineMode::kInline);
  FillInOrder<IndexJob>(
      pipeline, [&] { return std::make_unique<IndexJob>(ix, numbers, report, request.report_cap); },
      [&](IndexSlot& slot) {
        if (!records.Next(slot.record)) return false;
        read.MoveInto(slot.read);
        PollCancel(request, ++n);
        ticker.Tick(persons);
        if (slot.record.tag() == "INDI") ++persons;
        if (latin && !prepared && lines.SawPastLatin()) {
          latin->Prepare();  // ICU's set-up, on a thread of its own while this pass reads on
          prepared = true;
        }
        return true;
      });
  // The rules of the scripts the file holds, built while the files are made.
  if (prepared) latin->Warm(lines.PastLatinLetters());
  ix.records = n;
  ix.persons = numbers.persons;
  ix.families = numbers.families;
  read.MoveInto(report);  // what the reading found after the last record
  if (!records.saw_trailer() && ix.records > 0) {
    report.Repaired(lines.line_number(), "the file ends without its TRLR line (cut short?)");
  }
}

namespace {

// A person's words: the parents' family code, then its flags.
constexpr std::uint32_t kCut = 1, kFamcFound = 2;

// The tape of `words` words: in memory when they fit the budget, else in a file of `work`.
LinkTape TapeFor(std::size_t words, std::size_t budget, const std::filesystem::path& work,
                 const char* name) {
  if (words * sizeof(std::uint32_t) <= budget) return LinkTape();
  return LinkTape(work / name);
}

void WriteTapes(LinkIndex& ix, const std::vector<bool>& cut, std::size_t budget,
                const std::filesystem::path& work) {
  const std::size_t persons = ix.parents.size(), families = ix.husband.size();
  // Both tapes share the budget: the person tape first, the family tape with what is left.
  const std::size_t person_words = 2 * persons;
  ix.person_links = TapeFor(person_words, budget, work, "persons.links");
  const std::size_t left =
      ix.person_links.spilled() ? budget : budget - person_words * sizeof(std::uint32_t);
  ix.family_links = TapeFor(3 * families + ix.family_pointers.size() / 32 + families, left, work,
                            "families.links");
  for (std::size_t p = 0; p < persons; ++p) {
    ix.person_links.Append(static_cast<std::uint32_t>(ix.parents[p]));
    ix.person_links.Append((cut[p] ? kCut : 0) |
                           (ix.ResolveId(ix.famc[p], kFam) != 0 ? kFamcFound : 0));
  }
  std::size_t begin = 0;
  for (std::size_t f = 0; f < families; ++f) {
    ix.family_links.Append(static_cast<std::uint32_t>(ix.husband[f]));
    ix.family_links.Append(static_cast<std::uint32_t>(ix.wife_code[f]));
    const std::size_t end = ix.family_pointers_end[f];
    ix.family_links.Append(static_cast<std::uint32_t>(end - begin));
    std::uint32_t bits = 0;
    for (std::size_t i = begin; i < end; ++i) {
      if (ix.ResolveId(ix.family_pointers[i], kIndi) != 0) bits |= 1u << ((i - begin) % 32);
      if ((i - begin) % 32 == 31 || i + 1 == end) {
        ix.family_links.Append(bits);
        bits = 0;
      }
    }
    begin = end;
  }
  ix.person_links.EndWriting();
  ix.family_links.EndWriting();
}

template <typename Table>
void Free(Table& table) {
  table = Table();
}

}  // namespace

LinkTape::LinkTape(std::filesystem::path path) : path_(std::move(path)) {
  file_.open(path_, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
  if (!file_) throw SpillFailure{};
}

LinkTape::~LinkTape() {
  if (!spilled()) return;
  file_.close();
  std::error_code ignored;  // the work folder goes all the same
  std::filesystem::remove(path_, ignored);
}

LinkTape::LinkTape(LinkTape&& other) noexcept
    : words_(std::move(other.words_)),
      at_(other.at_),
      path_(std::exchange(other.path_, {})),
      file_(std::move(other.file_)),
      spilled_bytes_(other.spilled_bytes_) {}

LinkTape& LinkTape::operator=(LinkTape&& other) noexcept {
  if (this != &other) {
    LinkTape gone(std::move(*this));  // this tape's file goes when `gone` does
    words_ = std::move(other.words_);
    at_ = other.at_;
    path_ = std::exchange(other.path_, {});
    file_ = std::move(other.file_);
    spilled_bytes_ = other.spilled_bytes_;
  }
  return *this;
}

void LinkTape::Flush() {
  file_.write(reinterpret_cast<const char*>(words_.data()),
              static_cast<std::streamsize>(words_.size() * sizeof(std::uint32_t)));
  if (!file_) throw SpillFailure{};
  spilled_bytes_ += words_.size() * sizeof(std::uint32_t);
  words_.clear();
}

void LinkTape::Append(std::uint32_t word) {
  words_.push_back(word);
  if (spilled() && words_.size() == kBlockWords) Flush();
}

void LinkTape::EndWriting() {
  at_ = 0;
  if (!spilled()) return;
  Flush();
  file_.flush();
  file_.seekg(0);
  if (!file_) throw SpillFailure{};
}

std::uint32_t LinkTape::Next() {
  if (at_ == words_.size()) {
    if (!spilled()) return 0;
    words_.resize(kBlockWords);
    file_.read(reinterpret_cast<char*>(words_.data()),
               static_cast<std::streamsize>(kBlockWords * sizeof(std::uint32_t)));
    words_.resize(static_cast<std::size_t>(file_.gcount()) / sizeof(std::uint32_t));
    file_.clear();
    at_ = 0;
    if (words_.empty()) return 0;
  }
  return words_[at_++];
}

void RecordLinks::ReadPerson(LinkTape& tape) {
  parents = static_cast<std::int32_t>(tape.Next());
  const std::uint32_t flags = tape.Next();
  cut = (flags & kCut) != 0;
  famc_found = (flags & kFamcFound) != 0;
}

void RecordLinks::ReadFamily(LinkTape& tape) {
  husband = static_cast<std::int32_t>(tape.Next());
  wife = static_cast<std::int32_t>(tape.Next());
  const std::uint32_t n = tape.Next();
  found.assign(n, false);
  std::uint32_t bits = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i % 32 == 0) bits = tape.Next();
    found[i] = (bits >> (i % 32) & 1) != 0;
  }
}

void ResolveLinks(LinkIndex& ix, std::size_t budget, const std::filesystem::path& work) {
  ResolveCodes(ix);
  std::vector<bool> cut;
  BreakLoops(ix, cut);
  WriteTapes(ix, cut, budget, work);
  // The second pass needs none of these: only the tapes, read in order.
  Free(ix.xrefs);
  Free(ix.info);
  Free(ix.famc);
  Free(ix.husb);
  Free(ix.wife);
  Free(ix.family_pointers);
  Free(ix.family_pointers_end);
  Free(ix.parents);
  Free(ix.husband);
  Free(ix.wife_code);
}

}  // namespace zt::gedcom
