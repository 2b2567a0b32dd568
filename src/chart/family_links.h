// The family links of the whole database, read once: the records keep only each person's
// parents' marriage and each marriage's couple, so a person's marriages and a marriage's
// children are found here. Built only for a chart that goes down or across the family.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zt::chart {

class FamilyReader;

// What the couples say of a person: a husband is a man, a wife a woman; nobody else is known.
enum class Sex { kUnknown, kMale, kFemale };

class FamilyLinks {
 public:
  // Reads every person and marriage through family. Returns STAT of a failed read, else 0.
  [[nodiscard]] int Read(FamilyReader& family);

  struct Couple {
    std::int32_t marriage = 0, husband = 0, wife = 0;
  };
  // The person's marriages as husband or wife, in the order of their codes.
  std::vector<Couple> MarriagesOf(std::int32_t person) const;
  // The marriage's children, the born first (by birth or christening year; the undated last,
  // each group in code order).
  std::vector<std::int32_t> ChildrenOf(std::int32_t marriage) const;
  // The marriage of the person's parents, 0 for none.
  std::int32_t ParentsOf(std::int32_t person) const;
  Couple CoupleOf(std::int32_t marriage) const;
  // The birth (else christening) year stored, 0 for none or a person the file does not hold.
  int BirthYearOf(std::int32_t person) const;
  Sex SexOf(std::int32_t person) const;
  std::size_t PersonCount() const { return persons_.size(); }

 private:
  struct PersonEntry {
    std::int32_t code, parents, birthYear;
  };
  struct ChildEntry {
    std::int32_t marriage, birthKey, code;
  };
  struct SpouseEntry {
    std::int32_t person, marriage;
  };
  const PersonEntry* Find(std::int32_t person) const;
  std::vector<PersonEntry> persons_;  // by code
  std::vector<ChildEntry> children_;  // by marriage, birth, code
  std::vector<SpouseEntry> spouses_;  // by person, marriage
  std::vector<Couple> couples_;       // by marriage
};

// The year a stored date ends in, 0 for none.
int StoredYear(std::string_view stored_date);

}  // namespace zt::chart
