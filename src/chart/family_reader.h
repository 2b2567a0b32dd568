// The reads the chart makes of the family database: a person by code and a marriage by code,
// each filling one record buffer, as the record lookups do.
#pragma once

#include <cstdint>
#include <functional>

#include "database/record_layouts.h"

namespace zt::chart {

// STAT values the chart tells apart.
inline constexpr int kStatOk = 0;
inline constexpr int kStatNotFound = 4;

class FamilyReader {
 public:
  virtual ~FamilyReader() = default;
  // ReadPerson with XCODE = code. Returns STAT. When the code is not held, name (and code) come
  // back blank and the other fields keep what the previous person had.
  [[nodiscard]] virtual int ReadPerson(std::int32_t code) = 0;
  virtual const database::Person& PersonRecord() const = 0;
  // ReadMarriage with XCODE = code. Returns STAT; a failed read leaves the buffer as it was.
  [[nodiscard]] virtual int ReadMarriage(std::int32_t code) = 0;
  virtual database::Marriage& MarriageRecord() = 0;

  // How the person last read may be shown: a reader that keeps the living private blanks
  // their dates and places (kWithheld) or leaves them off the chart (kHidden); one that charts
  // only some years of birth leaves the others off (kLeftOut).
  enum class Shown { kAsStored, kWithheld, kHidden, kLeftOut };
  virtual Shown LastShown() const { return Shown::kAsStored; }
  // The person last read takes no row, though the walks go on through them.
  bool LastLeftOff() const {
    const Shown shown = LastShown();
    return shown == Shown::kHidden || shown == Shown::kLeftOut;
  }

  // Every person's parents' marriage, then every marriage's couple, in code order: the
  // records keep no list of children or of a person's marriages, so whoever needs them reads
  // the links once. Returns STAT of a failed read, 0 when all were read.
  using PersonLink = std::function<void(const database::Person&)>;
  using MarriageLink =
      std::function<void(std::int32_t marriage, std::int32_t husband, std::int32_t wife)>;
  [[nodiscard]] virtual int ReadAllLinks(const PersonLink& person, const MarriageLink& marriage) {
    (void)person;
    (void)marriage;
    return kStatNotFound;
  }

  // The reads of one chart, from BeginReads to EndReads: the family holds still meanwhile.
  // A family in memory always does, so by default they do nothing.
  virtual void BeginReads() {}
  virtual void EndReads() {}
};

// The reads of one chart while it lives. Never spans a wait for a key.
class ChartReads {
 public:
  explicit ChartReads(FamilyReader& family) : family_(family) { family_.BeginReads(); }
  ~ChartReads() { family_.EndReads(); }
  ChartReads(const ChartReads&) = delete;
  ChartReads& operator=(const ChartReads&) = delete;

 private:
  FamilyReader& family_;
};

}  // namespace zt::chart
