// The family database as the chart reads it: the record lookups of the database module
// behind the chart's FamilyReader. Within one chart's reads a person already read is given
// again from memory, exactly as the lookup left it, instead of being looked up again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "chart/family_reader.h"
#include "database/database.h"

namespace zt::chart {

class DatabaseFamily final : public FamilyReader {
 public:
  explicit DatabaseFamily(database::Database& database) : database_(database) {}

  [[nodiscard]] int ReadPerson(std::int32_t code) override;
  const database::Person& PersonRecord() const override { return database_.PersonRecord; }
  [[nodiscard]] int ReadMarriage(std::int32_t code) override {
    database_.XCODE = code;
    database_.ReadMarriage();
    return database_.STAT;
  }
  database::Marriage& MarriageRecord() override { return database_.MarriageRecord; }

  [[nodiscard]] int ReadAllLinks(const PersonLink& person, const MarriageLink& marriage) override;

  void BeginReads() override;
  void EndReads() override;

  // Person lookups that went to the database (the others were given from memory).
  std::int64_t PersonLookups() const { return lookups_; }

 private:
  // What a successful lookup of one person left: the file's position block, then the record
  // without its trailing blanks (the lookup fills the whole buffer), one after another in
  // blocks of kChunkBytes (never moved once written) and found by code.
  struct Place {
    const char* at = nullptr;
    std::size_t size = 0;
  };
  static constexpr std::size_t kChunkBytes = std::size_t{4} << 20;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t chunk_used_ = kChunkBytes;  // bytes taken in chunks_.back()
  // Codes up to kDirectCodes are found by position in a table (most databases number their
  // persons from 1), larger ones through a hash map.
  static constexpr std::int32_t kDirectCodes = 1 << 24;
  std::vector<Place> where_direct_;
  std::unordered_map<std::int32_t, Place> where_;
  const Place* Find(std::int32_t code) const;
  void Remember(std::int32_t code, Place place);
  int reads_ = 0;  // BeginReads not yet ended
  std::int64_t lookups_ = 0;
  database::Database& database_;
};

}  // namespace zt::chart
