// The import's transliteration step: the one place the import uses ICU (the build makes its
// table of Han readings from ICU too, in transliterate_gen/).
#include "gedcom/transliterate.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "gedcom/transliterate_han.h"

namespace zt::gedcom {
namespace {

constexpr std::size_t kCacheLimit = 1 << 16;  // runs kept; names repeat, surnames most

icu::UnicodeString FromPoints(const std::u32string& s) {
  return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(s.data()),
                                       static_cast<int32_t>(s.size()));
}

std::u32string ToPoints(const icu::UnicodeString& u) {
  std::u32string out;
  for (int32_t i = 0; i < u.length();) {
    UChar32 c = u.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    i += U16_LENGTH(c);
  }
  return out;
}

UScriptCode ScriptOf(char32_t cp) {
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode s = uscript_getScript(static_cast<UChar32>(cp), &status);
  return U_FAILURE(status) ? USCRIPT_UNKNOWN : s;
}

bool Neutral(UScriptCode s) {
  return s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN;
}

// The first letter of each word that has a capital, in capitals ("ʿaysht" -> "ʿAysht").
void Capitalise(std::u32string& s) {
  bool start = true;
  for (char32_t& c : s) {
    const auto u = static_cast<UChar32>(c);
    if (start && u_hasBinaryProperty(u, UCHAR_CASED)) {
      c = static_cast<char32_t>(u_toupper(u));
      start = false;
    } else if (c == ' ' || c == '-' || c == 0xA0) {
      start = true;
    }
  }
}

}  // namespace

struct SharedTransliteration::Impl {
  std::mutex m;  // guards everything below, and every use of to_latin
  std::unique_ptr<icu::Transliterator> to_latin;
  bool tried = false;
  // Last: joined before the rest goes.
  std::jthread preparing;
  std::jthread warming;

  // Under the lock.
  void Build() {
    if (tried) return;
    tried = true;
    UErrorCode status = U_ZERO_ERROR;
    to_latin.reset(icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) to_latin.reset();
  }
};

SharedTransliteration::SharedTransliteration() : impl_(std::make_unique<Impl>()) {}
SharedTransliteration::~SharedTransliteration() = default;

void SharedTransliteration::Prepare() {
  std::lock_guard lock(impl_->m);
  if (impl_->tried || impl_->preparing.joinable()) return;
  impl_->preparing = std::jthread([impl = impl_.get()] {
    std::lock_guard held(impl->m);
    impl->Build();
  });
}

void SharedTransliteration::Warm(std::u32string letters) {
  std::erase_if(letters, [](char32_t c) { return ScriptOf(c) == USCRIPT_HAN; });
  std::lock_guard lock(impl_->m);
  if (letters.empty() || impl_->warming.joinable()) return;
  impl_->warming = std::jthread([impl = impl_.get(), letters = std::move(letters)] {
    std::lock_guard held(impl->m);
    impl->Build();
    // ICU builds a script's rules when it first meets the script.
    icu::UnicodeString text = FromPoints(letters);
    if (impl->to_latin) impl->to_latin->transliterate(text);
  });
}

bool SharedTransliteration::Ready() {
  std::lock_guard lock(impl_->m);
  impl_->Build();
  return impl_->to_latin != nullptr;
}

std::u32string SharedTransliteration::ToLatin(const std::u32string& text) {
  // Most Han needs no ICU: its readings are a table made from ICU's.
  if (std::u32string latin; HanReadingsToLatin(text, latin)) return latin;
  icu::UnicodeString u = FromPoints(text);
  {
    std::lock_guard lock(impl_->m);
    impl_->to_latin->transliterate(u);
  }
  return ToPoints(u);
}

struct Romaniser::Impl {
  std::function<bool(char32_t)> shown;
  std::unique_ptr<SharedTransliteration> own;  // when no shared one was given
  SharedTransliteration* latin = nullptr;
  const icu::Normalizer2* nfd = nullptr;
  std::unordered_map<std::u32string, std::u32string> cache;  // transliterations
  bool ready = false;
  bool broken = false;  // ICU could not make its transliterator: folding alone, as before

  bool Ready() {
    if (ready || broken) return !broken;
    UErrorCode status = U_ZERO_ERROR;
    nfd = icu::Normalizer2::getNFDInstance(status);
    broken = U_FAILURE(status) || !nfd || !latin->Ready();
    ready = !broken;
    return !broken;
  }

  // The run without accents, when CP437 shows every letter of it so; else empty.
  std::u32string WithoutAccents(const std::u32string& run) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString d = nfd->normalize(FromPoints(run), status);
    if (U_FAILURE(status)) return {};
    std::u32string out;
    for (char32_t c : ToPoints(d)) {
      if (u_getCombiningClass(static_cast<UChar32>(c)) != 0) continue;
      if (!shown(c)) return {};
      out.push_back(c);
    }
    return out;
  }

  // The run in Latin letters without accents: they are the transliteration's, not the name's,
  // and a reader searches without them. Names begin with a capital in Latin letters even when
  // their own script has none or does not use them (Georgian).
  const std::u32string& Transliterate(const std::u32string& run, UScriptCode script) {
    auto it = cache.find(run);
    if (it != cache.end()) return it->second;
    if (cache.size() >= kCacheLimit) cache.clear();
    icu::UnicodeString u = FromPoints(latin->ToLatin(run));
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString d = nfd->normalize(u, status);
    std::u32string out;
    for (char32_t c : ToPoints(U_SUCCESS(status) ? d : u)) {
      if (u_getCombiningClass(static_cast<UChar32>(c)) == 0) out.push_back(c);
    }
    if (script != USCRIPT_GREEK && script != USCRIPT_CYRILLIC && script != USCRIPT_ARMENIAN)
      Capitalise(out);
    return cache.emplace(run, std::move(out)).first->second;
  }
};

Romaniser::Romaniser(std::function<bool(char32_t)> shown, SharedTransliteration* shared)
    : impl_(std::make_unique<Impl>()) {
  impl_->shown = std::move(shown);
  if (!shared) {
    impl_->own = std::make_unique<SharedTransliteration>();
    shared = impl_->own.get();
  }
  impl_->latin = shared;
}

Romaniser::~Romaniser() = default;

std::string_view Romaniser::Romanise(std::vector<char32_t>& text) {
  if (!impl_->Ready()) return {};
  // The runs of one script other than Latin, with the marks and the signs CP437 lacks among
  // them; what each needs: nothing, its accents off, or transliteration.
  struct Run {
    std::size_t begin, end;
    UScriptCode script;
    std::u32string folded;  // without accents, when that is all CP437 needs
    bool shown = true;
  };
  std::vector<Run> runs;
  std::vector<UScriptCode> transliterated;  // scripts of which a run must be
  for (std::size_t i = 0; i < text.size();) {
    UScriptCode script = ScriptOf(text[i]);
    if (Neutral(script) || script == USCRIPT_LATIN) {
      ++i;
      continue;
    }
    Run run{i, i + 1, script, {}, impl_->shown(text[i])};
    for (; run.end < text.size(); ++run.end) {
      UScriptCode s = ScriptOf(text[run.end]);
      if (s != script && s != USCRIPT_INHERITED && !(Neutral(s) && !impl_->shown(text[run.end])))
        break;
      run.shown = run.shown && impl_->shown(text[run.end]);
    }
    if (!run.shown) {
      run.folded =
          impl_->WithoutAccents(std::u32string(text.data() + run.begin, text.data() + run.end));
      if (run.folded.empty() &&
          std::find(transliterated.begin(), transliterated.end(), script) == transliterated.end())
        transliterated.push_back(script);
    }
    i = run.end;
    runs.push_back(std::move(run));
  }
  if (runs.empty()) return {};
  // One script is written one way throughout the text: all in Latin letters when any run of it
  // must be.
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const Run& run : runs) {
    out.insert(out.end(), text.begin() + static_cast<long>(at),
               text.begin() + static_cast<long>(run.begin));
    std::u32string piece(text.data() + run.begin, text.data() + run.end);
    if (std::find(transliterated.begin(), transliterated.end(), run.script) != transliterated.end())
      piece = impl_->Transliterate(piece, run.script);
    else if (!run.shown)
      piece = run.folded;
    out.insert(out.end(), piece.begin(), piece.end());
    at = run.end;
  }
  out.insert(out.end(), text.begin() + static_cast<long>(at), text.end());
  text.swap(out);
  return transliterated.empty() ? std::string_view() : uscript_getName(transliterated.front());
}

bool LanguageWritesLatin(std::string_view tag) {
  std::string t(tag);
  char id[ULOC_FULLNAME_CAPACITY] = {};
  char full[ULOC_FULLNAME_CAPACITY] = {};
  char script[ULOC_SCRIPT_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_forLanguageTag(t.c_str(), id, sizeof id, nullptr, &status);
  if (U_FAILURE(status) || id[0] == 0) return false;
  uloc_addLikelySubtags(id, full, sizeof full, &status);
  if (U_FAILURE(status)) return false;
  uloc_getScript(full, script, sizeof script, &status);
  return U_SUCCESS(status) && std::string_view(script) == "Latn";
}

}  // namespace zt::gedcom
