// The server's own pages and JSON answers.
#include "serve/web_pages.h"

#include "render/chart_options.h"
#include "render/svg_chart.h"
#include "render/table_chart.h"

namespace zt::serve {
namespace {

using render::XmlEscape;

// Only the title is escaped here. The body goes in as markup, so each caller must escape the texts
// it puts there.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         XmlEscape(title) +
         "</title>\n<link rel=\"stylesheet\" href=\"/static/serve.css\">\n</head>\n"
         "<body class=\"zt-serve\">\n"
         "<nav class=\"zt-bar\"><a href=\"/\">Find a person</a></nav>\n<main class=\"zt-page\">\n" +
         body + "</main>\n</body>\n</html>\n";
}

// The field is named q because that is the one parameter the search route accepts. The text asked
// for is put back into the field, so that a search can be corrected instead of typed again.
std::string SearchForm(const std::string& asked) {
  return "<form action=\"/search\" method=\"get\" role=\"search\">"
         "<label for=\"q\">Code, /REF or name</label> "
         "<input id=\"q\" name=\"q\" type=\"search\" value=\"" +
         XmlEscape(asked) +
         "\" autofocus spellcheck=\"false\"> <button type=\"submit\">Search</button></form>\n";
}

// Gives "b. 1850, d. 1910", or one half without the comma, or nothing when neither date is known.
// The result is plain text: PersonItem escapes it.
std::string Dates(const render::PersonLine& p) {
  std::string text;
  if (!p.born.empty()) text += "b. " + p.born;
  // The std::string around "d. " is needed: before it stands a plain character pointer, and two of
  // those cannot be added.
  if (!p.died.empty()) text += (text.empty() ? "" : ", ") + std::string("d. ") + p.died;
  return text;
}

// Digits and nothing else, so the result can stand in HTML, in a URL or in JSON without escaping.
std::string Code(std::int32_t code) {
  return std::to_string(code);
}

// A person in a list: the name to their details, the dates, the code, a link to chart them.
std::string PersonItem(const render::PersonLine& p, std::string_view relation = {}) {
  // Worked out once because it is used twice: to leave out the whole span when there are no dates,
  // and to fill it.
  const std::string dates = Dates(p);
  return "<li>" + (relation.empty() ? "" : XmlEscape(relation) + ": ") +
         "<a href=\"/person?code=" + Code(p.code) + "\">" +
         XmlEscape(p.name.empty() ? "(no name)" : p.name) + "</a>" +
         (dates.empty() ? "" : " <span class=\"zt-dates\">" + XmlEscape(dates) + "</span>") +
         " <span class=\"zt-code\">(" + Code(p.code) +
         ")</span> <a class=\"zt-chart\" "
         "href=\"/chart?person=" +
         Code(p.code) + "\">chart</a></li>\n";
}

std::string List(const std::string& heading, const std::vector<render::PersonLine>& people) {
  // No people, no heading: PersonPage can join its three lists without asking which of them are
  // empty.
  if (people.empty()) return "";
  std::string out = "<h2>" + XmlEscape(heading) + "</h2>\n<ul>\n";
  for (const render::PersonLine& p : people) out += PersonItem(p);
  return out + "</ul>\n";
}

// Texts go through JsonString, which also supplies their quotes. An unknown date stays in the
// object as an empty string, so the keys are the same for every person.
std::string JsonPerson(const render::PersonLine& p) {
  using render::JsonString;
  return "{\"code\": " + Code(p.code) + ", \"name\": " + JsonString(p.name) +
         ", \"born\": " + JsonString(p.born) + ", \"died\": " + JsonString(p.died) + "}";
}

std::string JsonList(const std::vector<render::PersonLine>& people) {
  std::string out = "[";
  // The separator goes before each item but the first, so an empty list comes out as "[]".
  for (std::size_t i = 0; i < people.size(); ++i) out += (i ? ", " : "") + JsonPerson(people[i]);
  return out + "]";
}

// Takes the name with its dashes, as the option table has it. The pages ask this before they offer
// a link, so that no link leads to a parameter ChartFromQuery would call unknown.
bool HasOption(std::string_view name) {
  for (const render::OptionSpec& spec : render::ChartOptionTable()) {
    if (spec.name == name) return true;
  }
  return false;
}

}  // namespace

std::string StartPage(std::string_view folder) {
  return Page("zt-chart", "<h1>Timeline charts</h1>\n<p>Of the family in <code>" +
                              XmlEscape(folder) + "</code>.</p>\n" + SearchForm("") +
                              "<p>A code (12), a reference (/ROOT) or a name: a surname, or "
                              "given names and surname; letter case and accents are "
                              "forgiven.</p>\n");
}

// Three outcomes: nothing asked shows the form alone, a search without a match adds the text in
// nobody (or "Nobody found." if that is empty), and anything else adds the count and the list.
std::string SearchPage(const std::string& asked, const std::vector<render::PersonLine>& found,
                       const std::string& nobody) {
  std::string body = "<h1>Find a person</h1>\n" + SearchForm(asked);
  if (!asked.empty()) {
    if (found.empty()) {
      body +=
          "<p class=\"zt-none\">" + XmlEscape(nobody.empty() ? "Nobody found." : nobody) + "</p>\n";
    } else {
      body += "<p>" + std::to_string(found.size()) + (found.size() == 1 ? " match" : " matches") +
              "</p>\n<ul class=\"zt-found\">\n";
      for (const render::PersonLine& p : found) body += PersonItem(p);
      body += "</ul>\n";
    }
  }
  return Page(asked.empty() ? "Find a person" : "Find " + asked, body);
}

std::string PersonPage(const render::PersonFacts& f) {
  const render::PersonLine& p = f.person;
  std::string body = "<h1>" + XmlEscape(p.name) + "</h1>\n<dl class=\"zt-facts\">\n";
  body += "<dt>Code</dt><dd>" + Code(p.code) + "</dd>\n";
  // Reference and dates are left out when empty, so the list has no label without a value.
  if (!f.reference.empty()) body += "<dt>Reference</dt><dd>" + XmlEscape(f.reference) + "</dd>\n";
  if (!p.born.empty()) body += "<dt>Born</dt><dd>" + XmlEscape(p.born) + "</dd>\n";
  if (!p.died.empty()) body += "<dt>Died</dt><dd>" + XmlEscape(p.died) + "</dd>\n";
  for (const std::string& place : f.places)
    body += "<dt>Place</dt><dd>" + XmlEscape(place) + "</dd>\n";
  body += "</dl>\n<p class=\"zt-charts\"><a href=\"/chart?person=" + Code(p.code) +
          "\">Chart the ancestors</a>";
  // The link gives the option an empty value, "descendants=", which the chart route takes as the
  // selection without a number. The ancestors link above needs no such test, because it passes
  // nothing but the person.
  if (HasOption("--descendants")) {
    body += " · <a href=\"/chart?person=" + Code(p.code) +
            "&amp;descendants=\">Chart the descendants</a>";
  }
  if (HasOption("--family")) {
    body += " · <a href=\"/chart?person=" + Code(p.code) + "&amp;family=\">Chart the family</a>";
  }
  body += "</p>\n" + List("Parents", f.parents) + List("Spouses", f.spouses) +
          List("Children", f.children);
  return Page(p.name, body);
}

std::string ErrorPage(int status, const std::string& message) {
  return Page("Error " + std::to_string(status), "<h1>" + std::to_string(status) +
                                                     "</h1>\n<p class=\"zt-error\">" +
                                                     XmlEscape(message) + "</p>\n");
}

// Works on the finished chart page by inserting text at three landmarks. The query must be one
// that ChartFromQuery has accepted, since the links repeat its parameters.
std::string FramedChart(const std::string& html, const QueryParameters& query,
                        const render::ChartArgs&) {
  std::string bar = "<nav class=\"zt-bar\" aria-label=\"Chart\"><a href=\"/\">Find a person</a>";
  std::string who;
  // At most one match is possible, because a parameter given twice has been refused before this is
  // called.
  for (const auto& [name, value] : query) {
    if (name == "person") who = value;
  }
  bar +=
      " <a href=\"/person?code=" + XmlEscape(UrlEncode(who)) + "\" id=\"zt-details\">Details</a>";
  // The selections: one link each, the others' parameters taken out.
  struct Selection {
    std::string_view label, option;
  };
  // The names carry their dashes for HasOption; substr(2) takes them off where a parameter name is
  // needed.
  static constexpr Selection kSelections[] = {
      {"Ancestors", "--ancestors"}, {"Descendants", "--descendants"}, {"Family", "--family"}};
  // The request without its selection and format. From person=12&descendants=3&scale=1 this keeps
  // person=12&scale=1, so the family link becomes person=12&scale=1&family= and does not ask for
  // two selections at once.
  QueryParameters bare;
  for (const auto& pair : query) {
    bool selection = pair.first == "format";
    for (const Selection& s : kSelections)
      selection = selection || pair.first == s.option.substr(2);
    if (!selection) bare.push_back(pair);
  }
  bar += " <span class=\"zt-group\">";
  for (const Selection& s : kSelections) {
    // Ancestors are what a chart shows when no selection is given, so that link needs no option in
    // the table.
    if (s.option != "--ancestors" && !HasOption(s.option)) continue;
    const std::string q = s.option == "--ancestors"
                              ? QueryWith(bare, "person", who)
                              : QueryWith(bare, std::string(s.option.substr(2)), "");
    // Encoded twice, for two readers: QueryWith has made the text fit for a URL, and XmlEscape
    // then turns the "&" between parameters into "&amp;" for the attribute.
    bar += "<a href=\"/chart?" + XmlEscape(q) + "\" data-selection=\"" +
           std::string(s.option.substr(2)) + "\">" + std::string(s.label) + "</a> ";
  }
  bar += "</span> <span class=\"zt-group\">Download:";
  for (const std::string_view format : render::kFormats) {
    // Starts from the full query, not from bare, so a download keeps the selection on screen:
    // person=12&family= becomes person=12&family=&format=pdf.
    const std::string q = QueryWith(query, "format", std::string(format));
    bar += " <a href=\"/chart?" + XmlEscape(q) + "\" download data-format=\"" +
           std::string(format) + "\">" + std::string(format) + "</a>";
  }
  bar += "</span></nav>\n";
  std::string out = html;
  // Put just before the end of the head, so that this style sheet comes after whatever the chart
  // page has there. A landmark that is not found leaves its piece out and the chart itself
  // untouched.
  if (const std::size_t head = out.find("</head>"); head != std::string::npos) {
    out.insert(head, "<link rel=\"stylesheet\" href=\"/static/serve.css\">\n");
  }
  if (const std::size_t body = out.find("<body>\n"); body != std::string::npos) {
    // 7 is the length of "<body>\n", which puts the bar first in the body, above the chart.
    out.insert(body + 7, bar);
  }
  // Searched from the end, so that the script goes before the closing tag of the page itself.
  if (const std::size_t end = out.rfind("</body>"); end != std::string::npos) {
    out.insert(end, "<script src=\"/static/serve.js\" defer></script>\n");
  }
  return out;
}

std::string SearchJson(const std::vector<render::PersonLine>& found, const std::string& nobody) {
  // The key "nobody" is present only when the list is empty.
  return "{\"people\": " + JsonList(found) +
         (found.empty() ? ", \"nobody\": " + render::JsonString(nobody) : std::string()) + "}\n";
}

std::string PersonJson(const render::PersonFacts& f) {
  // The bracket opened here is closed in the return statement below.
  std::string places = "[";
  for (std::size_t i = 0; i < f.places.size(); ++i) {
    places += (i ? ", " : "") + render::JsonString(f.places[i]);
  }
  return "{\"person\": " + JsonPerson(f.person) +
         ", \"reference\": " + render::JsonString(f.reference) + ", \"places\": " + places +
         "], \"parents\": " + JsonList(f.parents) + ", \"spouses\": " + JsonList(f.spouses) +
         ", \"children\": " + JsonList(f.children) + "}\n";
}

std::string ErrorJson(int status, const std::string& message) {
  return "{\"status\": " + std::to_string(status) + ", \"error\": " + render::JsonString(message) +
         "}\n";
}

// The view is of a string literal, which lives as long as the program, so callers may keep it. The
// class names and ids must match those written by the functions above and by the script below.
std::string_view StyleSheet() {
  return R"(body.zt-serve { margin: 0; }
.zt-bar { font: 14px/1.6 sans-serif; padding: 4px 8px; background: #eef2f6;
  border-bottom: 1px solid #c8d0d8; display: flex; flex-wrap: wrap; gap: 4px 16px; }
.zt-bar a { color: #1a4f8b; }
.zt-page { font: 16px/1.5 sans-serif; max-width: 48em; margin: 1em auto; padding: 0 1em; }
.zt-page input[type=search] { font-size: 16px; width: 20em; max-width: 70vw; }
.zt-dates, .zt-code { color: #555; }
.zt-chart { font-size: 90%; }
.zt-facts dt { font-weight: bold; float: left; clear: left; width: 7em; }
.zt-facts dd { margin-left: 8em; }
#zt-person { position: fixed; right: 12px; bottom: 12px; font: 14px sans-serif;
  background: #fff; border: 1px solid #888; padding: 6px 10px; z-index: 20; }
@media print { .zt-bar, #zt-person { display: none; } }
)";
}

// On the chart page: the person whose details the chart opened last (a click, a tap or Enter
// on their row pins them), with links to their details and their own chart.
std::string_view PageScript() {
  // The chart page reports an opened row by setting aria-expanded to "true", and the observer
  // waits for that. Its data-row number is an index into rows of the JSON block. A row without a
  // code shows nothing, and closing a row changes nothing, so the panel keeps the last person.
  // Names are set as textContent, so they cannot become markup. The elements chart-data and chart
  // must exist when this runs, which is why FramedChart loads it deferred at the end of the body.
  return R"('use strict';
(function () {
  var data = JSON.parse(document.getElementById('chart-data').textContent);
  var panel = document.createElement('div');
  panel.id = 'zt-person';
  panel.hidden = true;
  document.body.appendChild(panel);
  function show(group) {
    var row = data.rows[Number(group.getAttribute('data-row'))];
    if (!row || row.code === null) return;
    panel.textContent = '';
    var details = document.createElement('a');
    details.href = '/person?code=' + row.code;
    details.textContent = row.name;
    details.id = 'zt-person-details';
    var chart = document.createElement('a');
    chart.href = '/chart?person=' + row.code;
    chart.textContent = 'chart';
    panel.appendChild(details);
    panel.appendChild(document.createTextNode(' \u00b7 '));
    panel.appendChild(chart);
    panel.hidden = false;
  }
  new MutationObserver(function (changes) {
    changes.forEach(function (change) {
      var g = change.target;
      if (g.getAttribute('aria-expanded') === 'true') show(g);
    });
  }).observe(document.getElementById('chart'),
             { subtree: true, attributes: true, attributeFilter: ['aria-expanded'] });
})();
)";
}

}  // namespace zt::serve
