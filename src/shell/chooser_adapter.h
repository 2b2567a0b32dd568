// The chart request's person chooser, answered by the toolkit's chooser over the person
// search: the chart layer knows neither the toolkit's screens nor the database's search.
#pragma once

#include "chart/person_chooser.h"
#include "database/name_key.h"
#include "database/person_search.h"
#include "fileutil/word_table.h"
#include "toolkit/options.h"
#include "toolkit/person_chooser.h"

namespace zt {

class ChooserAdapter final : public chart::PersonChooser {
 public:
  ChooserAdapter(platform::Screen& screen, platform::Clock& clock, const Options& options,
                 FieldEditor& editor, const WordTable& words, database::Database& database)
      : search_(screen, clock, database,
                database::NameKeyRule::FromWords(words, options.SurnameOpen, options.SurnameClose)),
        chooser_(screen, clock, options, editor, words, database, search_) {}

  std::int32_t ChoosePersonByName(const std::string& SearchText) override {
    return chooser_.ChoosePersonByName(SearchText);
  }

 private:
  database::PersonSearch search_;
  zt::PersonChooser chooser_;
};

}  // namespace zt
