// The reads the chart makes of the family database: a person by code and a marriage by code,
// each filling one record buffer, as the record lookups do.
#pragma once

#include <cstdint>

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
  virtual int ReadPerson(std::int32_t code) = 0;
  virtual const database::Person& PersonRecord() const = 0;
  // ReadMarriage with XCODE = code. Returns STAT; a failed read leaves the buffer as it was.
  virtual int ReadMarriage(std::int32_t code) = 0;
  virtual database::Marriage& MarriageRecord() = 0;
};

}  // namespace zt::chart
