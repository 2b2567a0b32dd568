// The family as a chart shows it: the one place where the living are kept private and where
// people born outside the years asked for are left off, before anything reads a person for a
// row. Every format draws from what this reader gives, so none can show what it withheld.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "chart/chart_settings.h"
#include "chart/family_links.h"
#include "chart/family_reader.h"

namespace zt::chart {

// Whether a person counts as living on a chart in current_year: no death (or burial) date or
// place, and born (else christened) within kLivingSpan years, as the chart's rows take a life
// that runs on. A person with no year of their own is living unless the family says
// otherwise: a child born, or a spouse born kSpouseGap years before that, more than
// kLivingSpan years ago. links may be null when the person has a year of their own.
inline constexpr int kSpouseGap = 20;
bool IsLiving(const database::Person& person, int current_year, const FamilyLinks* links);

// The name with its given names cut to initials: "J. R. Smith", "E. Z. van der Berg",
// "P. van der Berg Jr." (the record holds given names first).
std::string GivenInitials(std::string_view name);

class ShownFamily final : public FamilyReader {
 public:
  ShownFamily(FamilyReader& inner, LivingMode mode, int current_year, std::int32_t person,
              int born_from = 0, int born_to = 0)
      : inner_(inner),
        mode_(mode),
        currentYear_(current_year),
        person_(person),
        bornFrom_(born_from),
        bornTo_(born_to) {}

  [[nodiscard]] int ReadPerson(std::int32_t code) override;
  const database::Person& PersonRecord() const override { return shown_; }
  [[nodiscard]] int ReadMarriage(std::int32_t code) override { return inner_.ReadMarriage(code); }
  database::Marriage& MarriageRecord() override { return inner_.MarriageRecord(); }
  Shown LastShown() const override { return last_; }
  [[nodiscard]] int ReadAllLinks(const PersonLink& person, const MarriageLink& marriage) override {
    return inner_.ReadAllLinks(person, marriage);
  }
  void BeginReads() override { inner_.BeginReads(); }
  void EndReads() override { inner_.EndReads(); }

  // The living read so far: whose dates were withheld, who was left off.
  const std::set<std::int32_t>& Withheld() const { return withheld_; }
  const std::set<std::int32_t>& Hidden() const { return hidden_; }
  // Persons left off for a birth outside the years asked for.
  const std::set<std::int32_t>& OutsideYears() const { return outside_; }

 private:
  bool Living(const database::Person& person);
  bool InYears(const database::Person& person) const;

  FamilyReader& inner_;
  LivingMode mode_;
  int currentYear_;
  std::int32_t person_;
  int bornFrom_, bornTo_;
  database::Person shown_;
  Shown last_ = Shown::kAsStored;
  std::unique_ptr<FamilyLinks> links_;  // read when a person's own record does not decide
  std::set<std::int32_t> withheld_, hidden_, outside_;
};

}  // namespace zt::chart
