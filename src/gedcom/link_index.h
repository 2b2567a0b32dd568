// The first pass of the import: numbers the records and keeps only a compact index of
// cross-references and family links, so a file of a million people is never held whole. The
// links are then resolved to record codes, and every loop of people who would be their own
// ancestors is broken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gedcom/import.h"
#include "gedcom/line_reader.h"
#include "gedcom/report.h"
#include "gedcom/xref_index.h"

namespace zt::gedcom {

enum Kind : std::uint8_t { kUnseen = 0, kIndi, kFam, kSour, kOther };

// Thrown from either pass when the caller asks the import to stop.
struct Cancelled {};

// Throws Cancelled every few hundred records once the request says so.
void PollCancel(const ImportRequest& request, std::int64_t records);

// The cross-reference inside a pointer value ("@I1@" -> "I1"); empty for no pointer or @VOID@.
std::string_view PointerText(std::string_view value);
// The value is written as a pointer (so an empty PointerText means @VOID@, not a text).
bool IsPointer(std::string_view value);

// The FAMC line giving the person's parents: the birth family when PEDI says which, else one
// without PEDI, else the first; -1 when there is none.
int ChooseFamc(const Record& r);

struct HeadInfo {
  bool seen = false;
  std::string char_value;  // raw CHAR value
  std::int64_t char_line = 0;
  std::string version;  // GEDC VERS
};

// Words the second pass takes record by record in the order of the file: held in memory, or,
// when they would not fit the import's memory budget, written to a file of the work folder and
// read back in order a block at a time. Written whole, then read once.
class LinkTape {
 public:
  LinkTape() = default;  // in memory
  // Spilled into a file at `path` (in the import's work folder, which goes with it).
  explicit LinkTape(std::filesystem::path path);
  ~LinkTape();  // its file goes with it
  LinkTape(LinkTape&& other) noexcept;
  LinkTape& operator=(LinkTape&& other) noexcept;

  void Append(std::uint32_t word);
  // Everything appended is there to read; throws SpillFailure when the file could not take it.
  void EndWriting();
  std::uint32_t Next();  // 0 once past the end
  bool spilled() const { return !path_.empty(); }
  std::uint64_t spilled_bytes() const { return spilled_bytes_; }

 private:
  static constexpr std::size_t kBlockWords = 1 << 14;  // read and written at once when spilled
  void Flush();
  std::vector<std::uint32_t> words_;  // all of them, or the block being written or read
  std::size_t at_ = 0;                // of words_, the next to read
  std::filesystem::path path_;
  std::fstream file_;
  std::uint64_t spilled_bytes_ = 0;
};

// The work folder could not take what went beyond the memory budget.
struct SpillFailure {};

// What the first pass keeps.
struct LinkIndex {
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
  // Every HUSB, WIFE and CHIL line of each family, in that order of tags: its xref id.
  std::vector<std::uint32_t> family_pointers;
  std::vector<std::uint32_t> family_pointers_end;  // per family: its end in family_pointers
  HeadInfo head;
  std::int64_t records = 0;
  std::uint32_t persons = 0, families = 0;  // counted by the first pass

  // Worked out by ResolveLinks from the above.
  std::vector<std::int32_t> parents;             // per person: family code
  std::vector<std::int32_t> husband, wife_code;  // per family: person codes

  // Filled by ResolveLinks, which then frees all of the above but the head and the counts:
  // per person its parents' family code and two flags, per family its spouses' codes and
  // whether each pointer line found its person; see RecordLinks.
  LinkTape person_links, family_links;

  std::uint32_t Intern(std::string_view x);
  std::int32_t ResolveId(std::uint32_t id, Kind kind) const;
};

// What the second pass takes of the first for one record, read off the tapes in order.
struct RecordLinks {
  std::int32_t parents = 0;            // a person's: the family code of its parents
  bool cut = false;                    // a person's parent link closed a loop and was dropped
  bool famc_found = true;              // a person's chosen FAMC names a family
  std::int32_t husband = 0, wife = 0;  // a family's
  // A family's: per HUSB, WIFE and CHIL line in that order of tags, whether it names a person.
  std::vector<bool> found;
  bool Found(std::size_t line) const { return line >= found.size() || found[line]; }

  void ReadPerson(LinkTape& tape);
  void ReadFamily(LinkTape& tape);
};

class ProgressTicker;
class SharedTransliteration;

// Reads the whole file once: numbers the records, notes the links, reads the header. `lines`
// (and the records made of them) report into `read`, whose cap is that of `report`; all of it
// ends up in `report`, in the order of the file. `file_size` (-1: not known) decides whether
// the indexing goes on a thread of its own. `latin` (may be null) is told to get ready as soon
// as the file shows a character past the Latin blocks, and at the end which scripts it holds.
void FirstPass(const ImportRequest& request, LinkIndex& ix, LineReader& lines, Report& read,
               Report& report, ProgressTicker& ticker, std::int64_t file_size,
               SharedTransliteration* latin);

// Turns the noted links into codes, breaks every ancestor loop, and puts what the second
// pass takes onto the tapes: in memory within `budget` bytes, else spilled into files of the
// folder `work`.
void ResolveLinks(LinkIndex& ix, std::size_t budget, const std::filesystem::path& work);

}  // namespace zt::gedcom
