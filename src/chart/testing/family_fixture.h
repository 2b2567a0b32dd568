// A small family database for the chart's tests, written through the typed writer into the
// test machine's folder and opened as the program opens it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/database_family.h"
#include "database/database.h"
#include "database/record_writer.h"
#include "fileutil/word_table.h"
#include "platform/testing/test_platform.h"

namespace zt::chart::testing {

// Turns plain rows of persons and marriages into real database files and opens a Database over
// them, so a test reads its family through the DatabaseFamily reader. Constructing the fixture
// only wires the objects together; the rows reach the files in Open, so a test calls that before
// it reads from Family. The fixture keeps references into the test machine, which therefore has to
// outlive it.
struct PersonRow {
  std::int32_t code;
  std::string name;
  std::string birth;
  std::string death;
  std::int32_t parents = 0;  // marriage of the parents
};

// Ties persons together by code: a child with parents 7 and a marriage {7, 1, 2} make persons 1
// and 2 the parents of that child.
struct MarriageRow {
  std::int32_t code;
  std::int32_t husband;
  std::int32_t wife;
};

class FamilyFixture {
 public:
  explicit FamilyFixture(platform::TestPlatform& machine)
      : machine_(machine),
        database_(std::make_unique<database::Database>(
            database::Database::Services{machine.screen, machine.keyboard, machine.clock,
                                         machine.platform().dos, *machine.records},
            words_)),
        family_(std::make_unique<DatabaseFamily>(*database_)) {}

  // Writes the persons and marriages and opens the database over them.
  database::Database& Open(const std::vector<PersonRow>& persons,
                           const std::vector<MarriageRow>& marriages) {
    {
      // The inner block ends the writer's life before OpenDatabase runs, so the two never hold the
      // files together.
      database::RecordWriter writer(*machine_.records, "");
      // EXPECT and not ASSERT, which cannot be used in a function that returns a value; a failed
      // write is reported and the steps after it still run.
      EXPECT_EQ(writer.Open(), 0);
      for (const PersonRow& p : persons) {
        database::PersonFields f;
        f.code = p.code;
        f.name = p.name;
        f.birthDate = p.birth;
        f.deathDate = p.death;
        f.parentsMarriage = p.parents;
        EXPECT_EQ(writer.AddPerson(f), 0) << p.code;
      }
      for (const MarriageRow& m : marriages) {
        database::MarriageFields f;
        f.code = m.code;
        f.husbandCode = m.husband;
        f.wifeCode = m.wife;
        EXPECT_EQ(writer.AddMarriage(f), 0) << m.code;
      }
      EXPECT_EQ(writer.Close(), 0);
    }
    database_->OpenDatabase();
    return *database_;
  }

  database::Database& Database() { return *database_; }
  FamilyReader& Family() { return *family_; }

 private:
  platform::TestPlatform& machine_;
  // Declared before database_, which is built with a reference to it; family_ comes last because
  // it is built from *database_ and has to be destroyed first.
  WordTable words_;
  std::unique_ptr<database::Database> database_;
  std::unique_ptr<DatabaseFamily> family_;
};

}  // namespace zt::chart::testing
