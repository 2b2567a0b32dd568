// The ancestor walk.
//
// The bound: the layout reads the work file in order and stops at the entry that fills row
// 199, and an entry's row cost depends only on its ancestor number and on whether its name
// marks it unknown. The walk counts rows with the same rule (RowCounter) as it writes, so it
// knows the entry after which no later one can reach the chart, and writes no record past it.
//
// What it must still do is gather earliestBirth, latestYear and longestName as the whole walk
// would, since they set the scale of the rows that are shown. These are minima and maxima over
// the persons written, so each person counts once however often it is reached; and the parents
// of an entry depend only on its person code, so a person reached again brings only persons
// already reached through its first occurrence, at smaller numbers (the numbers grow along
// every path, so the first occurrence reaches everything within the number limit that a later
// one reaches). Past the last charted entry the walk therefore expands each person only at its
// first occurrence. That gathers exactly the values of the full walk, so no chart changes,
// whether it fits or not; the only differences are the progress display, the shorter work
// file, and that a failed read's message is shown once per person instead of once per path.
//
// A person whose stored dates are reused (a code the person file does not hold keeps the
// previous person's dates) adds nothing: those dates belong to a person already counted. Nor
// can the layout see which person the walk read last: it reads from record 1, the root, and a
// root the file does not hold has no parents, so then both walks are the same single entry.
//
// Not bounded: entries that take no row. A person named *UNKNOWN who is his own father and
// mother fills no row until the numbers pass 2,000,000, so the walk writes that many records.

#include "chart/ancestor_walk.h"

#include <deque>
#include <unordered_map>
#include <utility>

#include "chart/family_reader.h"
#include "chart/work_file.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace zt::chart {
namespace {
constexpr std::int32_t kLastExpandedNumber = 1000000000;
}

std::string_view AncestorWalk::DateRule(std::int32_t code, int currentYear) {
  if (code < 1) return {};
  (void)family_.ReadPerson(code);  // a failed read says so itself and leaves a blank person
  ++stats.personReads;
  const database::Person& person = family_.PersonRecord();
  // Someone left off the chart stretches nothing: the rows show none of their years.
  if (family_.LastLeftOff()) return {};
  GatherYears(gathered, person, family_.LastShown() == FamilyReader::Shown::kWithheld, currentYear,
              leftOut);
  return person.Get(database::Person::name);
}

// One piece: the queue, the bound and the gathered values advance together in one loop, and
// the reasoning at the top of this file is about that loop as a whole.
int AncestorWalk::Collect(std::int32_t rootPerson, int currentYear, WalkBound bound, int lastRow) {
  gathered = GatheredYears{};
  stats = WalkStats{};
  entryCount = 0;
  if (const int error = work_.Write(1, rootPerson, 1); error != 0) return error;
  std::int64_t writeIndex = 2;
  std::int64_t readIndex = 1;
  screen_.PrintAt(12, 1, "Please wait - reading ancestors");
  screen_.Present();

  RowCounter rows;  // the layout's row count over the records written so far
  rows.lastRow = lastRow;
  bool filling = true;  // still writing records the chart may show
  // Per person: written or queued (kReached), parents looked up (kExpanded). One table for
  // both, so a person costs one look-up in it and not two.
  constexpr unsigned char kReached = 1, kExpanded = 2;
  std::unordered_map<std::int32_t, unsigned char> marks{{rootPerson, kReached}};
  std::deque<std::pair<std::int32_t, std::int32_t>> later;  // queue past the last charted entry

  std::int32_t code = rootPerson;
  std::int32_t number = 1;
  for (;;) {
    if (number > kLastExpandedNumber) break;
    unsigned char& mark = marks[code];
    const bool first_expansion = (mark & kExpanded) == 0;
    mark |= kExpanded;
    if (filling || first_expansion) {
      ++stats.expansions;
      database::Marriage& marriage = family_.MarriageRecord();
      marriage.SetCode(database::Marriage::husbandCode, 0);
      marriage.SetCode(database::Marriage::wifeCode, 0);
      const int stat = family_.ReadPerson(code);
      ++stats.personReads;
      screen_.PrintAt(screen_.Row(), 35, FormatNumber(code) + "   ");
      screen_.PresentIfDue();
      // A person the file does not hold has no parents; the buffer still holds the parents
      // of whoever was read before, and following them would chart somebody else.
      const std::int32_t parents =
          stat == kStatOk ? family_.PersonRecord().Code(database::Person::parentsMarriage) : 0;
      if (code == rootPerson) {
        const std::string_view name = DateRule(code, currentYear);
        if (number == 1 && bound == WalkBound::kChartFull) {
          filling = rows.Enter(1) && (NoRow(name) || rows.FinishRow());
        }
      }
      if (parents != 0) {
        (void)family_.ReadMarriage(parents);  // as for a person: a blank marriage, no parents
        ++stats.marriageReads;
      }
      const std::int32_t father = marriage.Code(database::Marriage::husbandCode);
      const std::int32_t mother = marriage.Code(database::Marriage::wifeCode);
      const std::pair<std::int32_t, std::int32_t> found[] = {{father, 2 * number},
                                                             {mother, 2 * number + 1}};
      for (const auto& [parent, parent_number] : found) {
        if (parent <= 0) continue;
        if (maxGeneration > 0 && GenerationOf(parent_number) > maxGeneration) continue;
        stats.deepestGeneration = std::max(stats.deepestGeneration, GenerationOf(parent_number));
        if (filling) {
          if (const int error = work_.Write(writeIndex, parent, parent_number); error != 0) {
            return error;
          }
          ++writeIndex;
          marks[parent] |= kReached;
          const std::string_view name = DateRule(parent, currentYear);
          if (bound == WalkBound::kChartFull) {
            filling = rows.Enter(parent_number) && (NoRow(name) || rows.FinishRow());
          }
        } else if (unsigned char& seen = marks[parent]; (seen & kReached) == 0) {
          seen |= kReached;
          (void)DateRule(parent, currentYear);  // only its gathered years are wanted here
          later.emplace_back(parent, parent_number);
          ++stats.beyond;
        }
      }
    }
    ++readIndex;
    if (readIndex < writeIndex) {
      if (const int error = work_.Read(readIndex, code, number); error != 0) return error;
    } else if (!later.empty()) {
      std::tie(code, number) = later.front();
      later.pop_front();
    } else {
      break;
    }
  }
  entryCount = writeIndex - 1;
  return 0;
}

}  // namespace zt::chart
