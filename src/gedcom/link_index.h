// The first pass of the import: numbers the records and keeps only a compact index of
// cross-references and family links, so a file of a million people is never held whole. The
// links are then resolved to record codes, and every loop of people who would be their own
// ancestors is broken.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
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
  HeadInfo head;
  std::int64_t records = 0;

  // Filled by ResolveLinks.
  std::vector<std::int32_t> parents;             // per person: family code
  std::vector<std::int32_t> husband, wife_code;  // per family: person codes
  std::unordered_set<std::int32_t> cut;          // persons whose parent link closed a loop

  std::uint32_t Intern(std::string_view x);
  // The code of the record the pointer text names when it is of this kind, else 0.
  std::int32_t Resolve(std::string_view pointer, Kind kind) const;
  std::int32_t ResolveId(std::uint32_t id, Kind kind) const;
};

class ProgressTicker;

// Reads the whole file once: numbers the records, notes the links, reads the header. `lines`
// (and the records made of them) report into `read`, whose cap is that of `report`; all of it
// ends up in `report`, in the order of the file. `file_size` (-1: not known) decides whether
// the indexing goes on a thread of its own.
void FirstPass(const ImportRequest& request, LinkIndex& ix, LineReader& lines, Report& read,
               Report& report, ProgressTicker& ticker, std::int64_t file_size);

// Turns the noted links into codes and breaks every ancestor loop.
void ResolveLinks(LinkIndex& ix);

}  // namespace zt::gedcom
