// The server's own pages and JSON answers: the start page with the person search, its matches,
// a person's details, the frame put around a chart page, and the error page. Every text from
// the data is escaped for where it stands (HTML text and attributes, JSON strings, URLs).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/chart_session.h"
#include "serve/chart_query.h"

namespace zt::serve {

std::string StartPage(std::string_view folder);
std::string SearchPage(const std::string& asked, const std::vector<render::PersonLine>& found,
                       const std::string& nobody);
std::string PersonPage(const render::PersonFacts& facts);
std::string ErrorPage(int status, const std::string& message);

// The chart page with the server's bar above it: back to the search, the person's details,
// the selections the chart options have (ancestors, descendants, family) and a download link
// for every format, each with the same options.
std::string FramedChart(const std::string& html, const QueryParameters& query,
                        const render::ChartArgs& args);

std::string SearchJson(const std::vector<render::PersonLine>& found, const std::string& nobody);
std::string PersonJson(const render::PersonFacts& facts);
std::string ErrorJson(int status, const std::string& message);

// The style sheet and script the pages load from /static/.
std::string_view StyleSheet();
std::string_view PageScript();

}  // namespace zt::serve
