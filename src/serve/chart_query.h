// A chart asked for in a URL: its query parameters are zt-chart's own options without their
// dashes (person=12&descendants=3&no-dots=), read by the one option parser, so that every
// option the command line takes works here too, except those that name a file or do more than
// draw.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "render/chart_options.h"

namespace zt::serve {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// What the server adds to every chart: the working folder, the options it was started with
// (--living names, ...), and the most rows one chart may have.
struct ChartDefaults {
  std::string dir = ".";
  std::vector<std::string> options;
  int mostRows = 1000;
};

// Reads the parameters into args (the output standard output, the format as asked, html by
// default); returns the error text for a 400 answer, empty when they will do.
[[nodiscard]] std::string ChartFromQuery(const QueryParameters& query,
                                         const ChartDefaults& defaults, render::ChartArgs& args);

// The query of a chart link: the parameters with one changed, added (a value) or removed
// (nullopt-like: an empty name is never given, so remove is an empty value with drop = true).
std::string QueryWith(const QueryParameters& query, const std::string& name,
                      const std::string& value, bool drop = false);

// Percent-encoding for a URL's query part.
std::string UrlEncode(const std::string& text);

}  // namespace zt::serve
