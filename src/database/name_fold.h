// Letters folded for a search that forgives: a CP437 text is compared by the capital letters
// it holds without their accents, and each German umlaut (ä ö ü in either case) may also be
// written as its two letters (ae oe ue), ß as ss and æ as ae, so that "MÜLLER", "muller" and
// "mueller" all find "Müller". The keys of the person file are never folded: these are for
// comparing what a key or a name holds with what was typed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zt::database {

// The forms a text folds to, each cut to `width` characters (the part of a key it stands for):
// one, or a few more for umlauts, which fold to either spelling. At most kMostForms; beyond
// the umlauts that fill them, an umlaut folds to its plain letter alone.
inline constexpr std::size_t kMostForms = 8;
std::vector<std::string> FoldedForms(std::string_view cp437, std::size_t width);

// The plain form: every letter folded to its capital without its accent, umlauts included.
std::string PlainFold(std::string_view cp437);

// True when two texts fold alike in their first `width` characters: a form of one is a form of
// the other.
bool FoldAlike(std::string_view a, std::string_view b, std::size_t width);
bool FormsMeet(const std::vector<std::string>& a, const std::vector<std::string>& b);

// A byte of a stored text and what it folds to, for walking a key's index along every
// spelling of a folded text.
struct FoldStep {
  char byte;               // as the index orders it (a-z are ordered as A-Z)
  std::string_view folds;  // the letters it stands for
};
// Every byte whose fold (either fold of an umlaut) begins with the folded character `c`.
const std::vector<FoldStep>& StepsFor(char c);

// The text with its accented letters in each case CP437 has them in, the text as it is first;
// at most 16 (the first four such letters are varied). An accented letter is stored in the
// case it was written in, so a key made of typed text finds it only in that case.
std::vector<std::string> AccentedCaseVariants(std::string_view cp437);

// The edit distance of two texts: insertions, removals, changes of one byte and swaps of two
// neighbours, one each (the slips of typing).
std::size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace zt::database
