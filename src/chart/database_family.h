// The family database as the chart reads it: the record lookups of the database module
// behind the chart's FamilyReader.
#pragma once

#include "chart/family_reader.h"
#include "database/database.h"

namespace zt::chart {

class DatabaseFamily final : public FamilyReader {
 public:
  explicit DatabaseFamily(database::Database& database) : database_(database) {}

  int ReadPerson(std::int32_t code) override {
    database_.XCODE = code;
    database_.ReadPerson();
    return database_.STAT;
  }
  const database::Person& PersonRecord() const override { return database_.PersonRecord; }
  int ReadMarriage(std::int32_t code) override {
    database_.XCODE = code;
    database_.ReadMarriage();
    return database_.STAT;
  }
  database::Marriage& MarriageRecord() override { return database_.MarriageRecord; }

 private:
  database::Database& database_;
};

}  // namespace zt::chart
