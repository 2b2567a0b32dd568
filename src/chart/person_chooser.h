// Choosing a person by a typed name: the person search shows the matches one at a time.
#pragma once

#include <cstdint>
#include <string>

namespace zt::chart {

class PersonChooser {
 public:
  virtual ~PersonChooser() = default;
  // SearchText is the typed name; returns the chosen person's code (FOUNDCODE), 0 when no one
  // was chosen. Without a chooser a name finds nobody.
  virtual std::int32_t ChoosePersonByName(const std::string& /*SearchText*/) { return 0; }
};

}  // namespace zt::chart
