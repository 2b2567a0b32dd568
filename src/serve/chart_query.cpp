// A chart asked for in a URL.
#include "serve/chart_query.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace zt::serve {
namespace {

// Options a request may not give: they name a file or folder of this machine, send a job to a
// printer, or answer with something other than a chart.
bool Refused(const render::OptionSpec& spec) {
  static constexpr std::string_view kNamesAFile[] = {"FILE", "DIR", "OUT"};
  for (const std::string_view argument : kNamesAFile) {
    if (spec.argument == argument) return true;
  }
  return spec.name == "--print" || spec.name == "--help" || spec.name == "--version";
}

const render::OptionSpec* FindOption(std::string_view name) {
  for (const render::OptionSpec& spec : render::ChartOptionTable()) {
    if (spec.name.substr(0, 2) == "--" && spec.name.substr(2) == name) return &spec;
  }
  return nullptr;
}

bool PlainName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

}  // namespace

std::string ChartFromQuery(const QueryParameters& query, const ChartDefaults& defaults,
                           render::ChartArgs& args) {
  std::vector<std::string> words = {"--dir", defaults.dir, "-o", "-"};
  std::set<std::string> seen;
  bool format = false, rows = false;
  for (const auto& [name, value] : query) {
    if (!seen.insert(name).second) return "the parameter " + name + " is given twice";
    if (name == "person") {
      if (value.empty()) return "no person given";
      words.push_back(value);
      continue;
    }
    const render::OptionSpec* spec = PlainName(name) ? FindOption(name) : nullptr;
    if (spec == nullptr) return "unknown parameter " + name.substr(0, 40);
    if (Refused(*spec)) return "the parameter " + name + " is not taken here";
    if (spec->argument.empty()) {
      // A check box sends "on".
      if (!value.empty() && value != "1" && value != "on") return name + " takes no value";
      words.push_back(std::string(spec->name));
    } else {
      words.push_back(std::string(spec->name) + "=" + value);
    }
    format = format || name == "format";
    rows = rows || name == "rows";
  }
  if (!format) words.push_back("--format=html");
  // The server's own options come last: a request cannot undo them (--living names).
  words.insert(words.end(), defaults.options.begin(), defaults.options.end());
  std::vector<std::string_view> views(words.begin(), words.end());
  if (std::string error = render::ParseChartArgs(views, args); !error.empty()) return error;
  // As zt-chart does: the living kept as the format keeps them unless the chart says.
  if (!args.livingGiven) args.session.living = render::LivingDefault(render::OutputFormat(args));
  if (rows && args.session.rows > defaults.mostRows) {
    return "a chart here has at most " + std::to_string(defaults.mostRows) + " rows";
  }
  if (!rows) args.session.rows = defaults.mostRows;
  return {};
}

std::string UrlEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string QueryWith(const QueryParameters& query, const std::string& name,
                      const std::string& value, bool drop) {
  std::string out;
  bool placed = false;
  const auto add = [&](const std::string& n, const std::string& v) {
    out += (out.empty() ? "" : "&") + UrlEncode(n) + "=" + UrlEncode(v);
  };
  for (const auto& [n, v] : query) {
    if (n == name) {
      placed = true;
      if (!drop) add(n, value);
    } else {
      add(n, v);
    }
  }
  if (!placed && !drop) add(name, value);
  return out;
}

}  // namespace zt::serve
