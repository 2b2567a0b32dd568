// The folding of CP437 letters, byte by byte.
#include "database/name_fold.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zt::database {
namespace {

// What a byte folds to: its plain letters, and for an umlaut also its two-letter spelling.
struct Fold {
  std::string_view plain;
  std::string_view german;
};

constexpr std::array<std::pair<unsigned char, Fold>, 37> kAccented = {{
    {0x80, {"C", ""}},
    {0x81, {"U", "UE"}},
    {0x82, {"E", ""}},
    {0x83, {"A", ""}},
    {0x84, {"A", "AE"}},
    {0x85, {"A", ""}},
    {0x86, {"A", ""}},
    {0x87, {"C", ""}},
    {0x88, {"E", ""}},
    {0x89, {"E", ""}},
    {0x8A, {"E", ""}},
    {0x8B, {"I", ""}},
    {0x8C, {"I", ""}},
    {0x8D, {"I", ""}},
    {0x8E, {"A", "AE"}},
    {0x8F, {"A", ""}},
    {0x90, {"E", ""}},
    {0x91, {"AE", ""}},
    {0x92, {"AE", ""}},
    {0x93, {"O", ""}},
    {0x94, {"O", "OE"}},
    {0x95, {"O", ""}},
    {0x96, {"U", ""}},
    {0x97, {"U", ""}},
    {0x98, {"Y", ""}},
    {0x99, {"O", "OE"}},
    {0x9A, {"U", "UE"}},
    {0x9F, {"F", ""}},
    {0xA0, {"A", ""}},
    {0xA1, {"I", ""}},
    {0xA2, {"O", ""}},
    {0xA3, {"U", ""}},
    {0xA4, {"N", ""}},
    {0xA5, {"N", ""}},
    {0xE1, {"SS", ""}},
    // The Greek letters CP437 has in both cases (a Greek name all in them is kept so).
    {0xE5, {"\xE4", ""}},
    {0xED, {"\xE8", ""}},
}};

// The byte pairs of one letter in small and capital form.
constexpr std::array<std::pair<unsigned char, unsigned char>, 10> kCasePairs = {{
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
    {0xE5, 0xE4},  // σ Σ
    {0xED, 0xE8},  // φ Φ
}};

// Every byte as itself, a-z as their capitals: what a byte that is no accented letter folds to.
constexpr std::array<char, 256> kSelf = [] {
  std::array<char, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  return t;
}();

constexpr std::array<Fold, 256> kFolds = [] {
  std::array<Fold, 256> t{};
  for (const auto& [byte, fold] : kAccented) t[byte] = fold;
  return t;
}();

// The letters byte b stands for.
std::string_view PlainOf(unsigned char b) {
  const Fold& f = kFolds[b];
  return f.plain.empty() ? std::string_view(&kSelf[b], 1) : f.plain;
}

}  // namespace

std::vector<std::string> FoldedForms(std::string_view text, std::size_t width) {
  std::vector<std::string> forms{std::string()};
  for (const char c : text) {
    if (std::all_of(forms.begin(), forms.end(),
                    [&](const std::string& f) { return f.size() >= width; }))
      break;
    const auto b = static_cast<unsigned char>(c);
    const std::string_view plain = PlainOf(b);
    const std::string_view german = kFolds[b].german;
    if (!german.empty() && forms.size() * 2 <= kMostForms) {
      const std::size_t n = forms.size();
      for (std::size_t i = 0; i < n; ++i) forms.push_back(forms[i] + std::string(german));
      for (std::size_t i = 0; i < n; ++i) forms[i] += plain;
    } else {
      for (std::string& f : forms) f += plain;
    }
  }
  for (std::string& f : forms) {
    if (f.size() > width) f.resize(width);
  }
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

std::string PlainFold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) out += PlainOf(static_cast<unsigned char>(c));
  return out;
}

bool FormsMeet(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& x : a) {
    if (std::find(b.begin(), b.end(), x) != b.end()) return true;
  }
  return false;
}

bool FoldAlike(std::string_view a, std::string_view b, std::size_t width) {
  return FormsMeet(FoldedForms(a, width), FoldedForms(b, width));
}

const std::vector<FoldStep>& StepsFor(char c) {
  static const std::array<std::vector<FoldStep>, 256> steps = [] {
    std::array<std::vector<FoldStep>, 256> t;
    for (int b = 0; b < 256; ++b) {
      if (b >= 'a' && b <= 'z') continue;  // ordered as its capital, which stands for it
      const auto u = static_cast<unsigned char>(b);
      for (const std::string_view folds : {PlainOf(u), kFolds[u].german}) {
        if (!folds.empty())
          t[static_cast<unsigned char>(folds[0])].push_back({static_cast<char>(b), folds});
      }
    }
    return t;
  }();
  return steps[static_cast<unsigned char>(c)];
}

std::vector<std::string> AccentedCaseVariants(std::string_view text) {
  constexpr std::size_t kMostVaried = 4;
  std::vector<std::pair<std::size_t, unsigned char>> varied;  // position, its other case
  for (std::size_t i = 0; i < text.size() && varied.size() < kMostVaried; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    for (const auto& [small, capital] : kCasePairs) {
      if (b == small) varied.emplace_back(i, capital);
      if (b == capital) varied.emplace_back(i, small);
    }
  }
  std::vector<std::string> out;
  for (std::size_t mask = 0; mask < (std::size_t{1} << varied.size()); ++mask) {
    std::string v(text);
    for (std::size_t k = 0; k < varied.size(); ++k) {
      if (mask & (std::size_t{1} << k)) v[varied[k].first] = static_cast<char>(varied[k].second);
    }
    out.push_back(std::move(v));
  }
  return out;
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows: the one before the last is needed for a swap of two neighbours.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      row[j] =
          std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

}  // namespace zt::database
