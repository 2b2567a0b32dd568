// A row of the chart in plain words, as the web page's details show it and read it out: who
// the person is to the chart ("Ahnentafel 5 · mother of Anna Müller"), and the dates as stored
// with their places ("born abt 1747 in Drama, Greece").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/drawn_chart.h"

namespace zt::render {

struct LifeDetails {
  std::string name;                // UTF-8
  std::vector<std::string> lines;  // UTF-8, one fact each, in the order they are read
};

class LifeDescriber {
 public:
  // Reads the chart's people by ancestor number, so that a parent is named as the parent of
  // the child the chart shows.
  explicit LifeDescriber(const DrawnChart& drawn);
  LifeDetails Describe(const ChartEntry& entry) const;

 private:
  std::map<std::int32_t, const ChartEntry*> byNumber_;
  bool ancestors_ = true;  // an ancestors chart, whose rows say whose parent they are
};

}  // namespace zt::render
