// The deep pedigree of the chart benchmarks: 1,000,000 persons whose pedigree collapses
// heavily over 30 generations, in a test machine's folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "chart/database_family.h"
#include "database/database.h"
#include "database/record_writer.h"
#include "fileutil/word_table.h"
#include "fileutil/working_files.h"
#include "platform/testing/test_platform.h"
#include "setup/setup.h"

namespace zt::bench {

constexpr int kPersons = 1000000;
constexpr int kGenerations = 30;
constexpr int kPool = 64;                 // distinct persons per generation of the pedigree
constexpr std::int32_t kDeepRoot = 1;     // 30 generations above
constexpr std::int32_t kShallowRoot = 2;  // 16 generations above: unbounded, 2^17 entries

// The database: a pedigree of kGenerations x kPool persons at scattered codes, each drawing
// both parents from the pool of the generation above, among filler persons and marriages
// that make up the million.
class ChartDatabase {
 public:
  ChartDatabase() {
    std::mt19937 random(20261222);
    std::vector<std::int32_t> codes(kPersons);
    for (int i = 0; i < kPersons; ++i) codes[static_cast<std::size_t>(i)] = i + 1;
    // Codes 1 and 2 are the two roots; the pedigree takes scattered codes from the rest.
    std::shuffle(codes.begin() + 2, codes.end(), random);
    auto pedigree = [&](int generation, int i) {
      return codes[static_cast<std::size_t>(2 + (generation - 1) * kPool + i)];
    };
    std::vector<bool> in_pedigree(kPersons + 1, false);
    database::RecordWriter writer(*machine_.records, "");
    Check(writer.Open());
    std::int32_t marriage = 1;
    auto add_person = [&](std::int32_t code, int born, std::int32_t parents) {
      database::PersonFields p;
      p.code = code;
      p.name = "Person " + std::to_string(code) + " " + std::string(random() % 20, 'n');
      p.birthDate = std::to_string(born);
      p.deathDate =
          random() % 5 == 0 ? "" : std::to_string(born + 20 + static_cast<int>(random() % 60));
      p.parentsMarriage = parents;
      Check(writer.AddPerson(p));
      in_pedigree[static_cast<std::size_t>(code)] = true;
    };
    auto add_parents = [&](int generation) {
      database::MarriageFields m;
      m.code = marriage;
      m.husbandCode = pedigree(generation, static_cast<int>(random() % (kPool / 2)));
      m.wifeCode = pedigree(generation, kPool / 2 + static_cast<int>(random() % (kPool / 2)));
      Check(writer.AddMarriage(m));
      return marriage++;
    };
    add_person(kDeepRoot, 2000, add_parents(1));
    add_person(kShallowRoot, 2000, add_parents(kGenerations - 16 + 1));
    for (int g = 1; g <= kGenerations; ++g) {
      for (int i = 0; i < kPool; ++i) {
        const std::int32_t parents = g < kGenerations ? add_parents(g + 1) : 0;
        add_person(pedigree(g, i), 1990 - 25 * g + static_cast<int>(random() % 10), parents);
      }
    }
    for (std::int32_t code = 1; code <= kPersons; ++code) {
      if (in_pedigree[static_cast<std::size_t>(code)]) continue;
      database::PersonFields p;
      p.code = code;
      p.name = "Filler " + std::to_string(code);
      p.birthDate = std::to_string(1700 + code % 300);
      p.parentsMarriage = code % 2 == 0 ? marriage : 0;
      Check(writer.AddPerson(p));
      if (code % 2 == 0) {
        database::MarriageFields m;
        m.code = marriage++;
        m.husbandCode = 1 + static_cast<std::int32_t>(random() % kPersons);
        m.wifeCode = 1 + static_cast<std::int32_t>(random() % kPersons);
        Check(writer.AddMarriage(m));
      }
    }
    Check(writer.Close());
    database_.OpenDatabase();
  }

  platform::TestPlatform& Machine() { return machine_; }
  // The language and options files the program reads beside the database, as set-up writes
  // them: for a benchmark that runs zt-chart on the folder.
  void AddProgramFiles() {
    machine_.WriteFile(std::string(kLanguageFile), setup::LanguageFileBytes());
    machine_.WriteFile(std::string(kOptionsFile), setup::DefaultOptionsImage());
  }
  database::Database& Database() { return database_; }
  chart::DatabaseFamily& Family() { return family_; }

 private:
  static void Check(int status) {
    if (status != 0) {
      std::fprintf(stderr, "database build failed: status %d\n", status);
      std::abort();
    }
  }
  platform::TestPlatform machine_;
  WordTable words_;
  database::Database database_{{machine_.screen, machine_.keyboard, machine_.clock,
                                machine_.platform().dos, *machine_.records},
                               words_};
  chart::DatabaseFamily family_{database_};
};

}  // namespace zt::bench
