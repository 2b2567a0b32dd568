// Names and places in scripts code page 437 cannot show, written in Latin letters by ICU's
// transliterators. Only text that holds such characters comes here: ASCII and CP437 text never
// reaches ICU, and the transliterators are made on first use.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zt::gedcom {

// ICU's "Any-Latin" of one import, shared by every thread that converts: building it, and the
// rules of each script on first use, is costly (a tenth of a second for Han alone), so it is
// built once, when the first text needs it, and used under a lock. Transliteration is rare
// beside the hits of each Romaniser's own cache in front of it.
class SharedTransliteration {
 public:
  SharedTransliteration();
  ~SharedTransliteration();
  SharedTransliteration(const SharedTransliteration&) = delete;
  SharedTransliteration& operator=(const SharedTransliteration&) = delete;

  // Starts building the transliterator on a thread of its own, so that the first text to need
  // it waits less (the set-up is most of the time of importing a small file). Once is enough;
  // safe on any thread.
  void Prepare();
  // Builds, on a thread of its own, the rules of the scripts of these letters (one letter each
  // is enough), which ICU would otherwise build when a text first needs them. Han is read from
  // a table and needs none. Once is enough; safe on any thread.
  void Warm(std::u32string letters);
  // Whether ICU could build the transliterator (built by the first call); safe on any thread.
  bool Ready();
  // The text in Latin letters, as ICU writes it; only once Ready() said true.
  std::u32string ToLatin(const std::u32string& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class Romaniser {
 public:
  // `shown` tells whether code page 437 shows a character as itself or as a closest letter.
  // `shared`: the import's transliteration, which outlives this; null: one of its own.
  explicit Romaniser(std::function<bool(char32_t)> shown, SharedTransliteration* shared = nullptr);
  ~Romaniser();
  Romaniser(const Romaniser&) = delete;
  Romaniser& operator=(const Romaniser&) = delete;

  // Rewrites each run of one script other than Latin that holds a character CP437 cannot
  // show: when its letters without their accents are all in CP437 it keeps them so (ά -> α),
  // else it is transliterated, with the first letter of each word capital for scripts without
  // letter case. Returns the script of the first run transliterated ("Cyrillic"), else "".
  std::string_view Romanise(std::vector<char32_t>& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether a language, as a BCP 47 tag ("en", "de", "ru-Latn", "ja-Latn"), is written in
// Latin script: its script subtag, else the script most likely for it.
bool LanguageWritesLatin(std::string_view tag);

}  // namespace zt::gedcom
