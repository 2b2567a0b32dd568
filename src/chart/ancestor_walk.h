// The ancestor walk: breadth-first up the family from the root person, writing each ancestor
// with its ancestor number into the work file and gathering the years and name length that
// the layout needs before it can place anything.
#pragma once

#include <cstdint>
#include <set>

#include "chart/chart_layout.h"
#include "chart/family_reader.h"

namespace zt::platform {
class Screen;
}

namespace zt::chart {

class FamilyReader;
class WorkFile;

// Where the walk stops writing the work file.
enum class WalkBound {
  kChartFull,  // once no further entry could reach the chart (the normal walk)
  kNone,       // every entry up to the ancestor-number limit (for comparison in tests and benches)
};

struct WalkStats {
  std::int64_t expansions = 0;  // entries whose parents were looked up
  std::int64_t personReads = 0;
  std::int64_t marriageReads = 0;
  std::int64_t beyond = 0;    // ancestors first reached once no entry could reach the chart
  int deepestGeneration = 0;  // of every ancestor reached (0: the root)
};

class AncestorWalk {
 public:
  AncestorWalk(FamilyReader& family, platform::Screen& screen, WorkFile& work)
      : family_(family), screen_(screen), work_(work) {}

  // Fills work-file records 1 to entryCount and the gathered values. Returns 0, or the DOS
  // error of a failed work-file write or read. lastRow is the chart's row limit.
  [[nodiscard]] int Collect(std::int32_t rootPerson, int currentYear,
                            WalkBound bound = WalkBound::kChartFull, int lastRow = kLastChartRow);

  GatheredYears gathered;                         // earliestBirth, latestYear, longestName
  const std::set<PersonYear>* leftOut = nullptr;  // when set, years gathered without these
  std::int64_t entryCount = 0;                    // records written
  int maxGeneration = 0;                          // generations above the root; 0: all
  WalkStats stats;

 private:
  // The date rule for one person; returns the name read (for the row count).
  std::string_view DateRule(std::int32_t code, int currentYear);
  // The person just read takes no row, as the layout will decide.
  bool NoRow(std::string_view name) const { return IsUnknownName(name) || family_.LastLeftOff(); }

  FamilyReader& family_;
  platform::Screen& screen_;
  WorkFile& work_;
};

}  // namespace zt::chart
