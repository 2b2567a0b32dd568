// The web page.
#include "render/html_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "fileutil/embedded_data.h"
#include "page_script_txt.inc"
#include "page_style_txt.inc"
#include "render/life_details.h"
#include "render/svg_chart.h"
#include "render/table_chart.h"

namespace zt::render {
namespace {

std::string Number(double v) {
  return MarkupNumber(v, 3);
}

// The smallest text size the page shows names in, and years and the scale in (CSS px).
constexpr double kNamePixels = 12;
constexpr double kYearPixels = 11;
// The strip of the header that stays in view: the year scale's numbers and ticks.
constexpr double kAxisStrip = 18;

// The zoom the page calls 100 %: the picture's points scaled so that its names and its small
// texts (years, the scale) come out at least at those sizes.
double PageBaseZoom() {
  const double zoom = std::max(kNamePixels / Picture::kNameSize, kYearPixels / Picture::kSmallSize);
  return std::ceil(zoom * 100) / 100;
}

// What the page's script needs: the picture's geometry in its units, and each drawn row (in
// the order the picture draws their groups) with its details. In a script element, so "<"
// is written as an escape: no text of the data can close the element.
std::string PageData(const Picture& picture) {
  const PageWindow whole = picture.Whole();
  const double body = Picture::kMargin + Picture::kHeaderHeight;
  // The left column stays in view when it holds the names; names drawn beside their lines
  // would be hidden under it.
  const bool names_left = picture.Drawn().settings.nameStyle == 1;
  std::string out =
      "{\"zoom\": " + Number(PageBaseZoom()) + ", \"width\": " + Number(picture.PageWidth(whole)) +
      ", \"height\": " + Number(picture.PageHeight(whole)) + ", \"bodyTop\": " + Number(body) +
      ", \"axisTop\": " + Number(body - kAxisStrip) +
      ", \"left\": " + Number(names_left ? Picture::kMargin + picture.LeftWidth() : 0) +
      ", \"rowHeight\": " + Number(Picture::kRowHeight) + ",\n\"rows\": [";
  const LifeDescriber describer(picture.Drawn());
  bool first = true;
  for (const PictureRow& row : picture.Rows()) {
    if (!row.entry) continue;
    const bool person = row.entry->source.kind == chart::RowSource::Kind::kPerson;
    LifeDetails details = describer.Describe(*row.entry);
    for (const std::string& warning : row.warnings) details.lines.push_back("\u26a0 " + warning);
    out += first ? "\n" : ",\n";
    first = false;
    out += "{\"top\": " + Number(row.top);
    out += ", \"code\": " + (person ? std::to_string(row.entry->source.code) : "null");
    out += ", \"name\": " + JsonString(details.name) + ", \"details\": [";
    for (std::size_t i = 0; i < details.lines.size(); ++i) {
      out += (i ? ", " : "") + JsonString(details.lines[i]);
    }
    out += "]}";
  }
  out += "\n]}";
  std::string safe;
  for (const char c : out) safe += c == '<' ? std::string("\\u003c") : std::string(1, c);
  return safe;
}

}  // namespace

std::string HtmlChart(const Picture& picture) {
  const std::string title = XmlEscape(picture.Title());
  const std::string cut = CutNote(picture.Drawn());
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      title + "</title>\n<style>\n" + std::string(EmbeddedText(kPageStyle)) +
      "</style>\n</head>\n<body>\n<header id=\"controls\">\n<h1>" + title +
      "</h1>\n"
      "<form id=\"find\" role=\"search\"><label for=\"q\">Find a person</label>"
      "<input id=\"q\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
      "placeholder=\"Find a person\" aria-describedby=\"found\">"
      "<output id=\"found\" aria-live=\"polite\"></output></form>\n"
      "<div id=\"zoombar\" role=\"group\" aria-label=\"Zoom\">"
      "<button id=\"out\" type=\"button\" aria-label=\"Zoom out\" title=\"Zoom out (-)\">"
      "&minus;</button><output id=\"zoom\" aria-live=\"polite\">100%</output>"
      "<button id=\"in\" type=\"button\" aria-label=\"Zoom in\" title=\"Zoom in (+)\">+</button>"
      "<button id=\"fit\" type=\"button\" title=\"Fit the width (0)\">Fit</button></div>\n" +
      (cut.empty() ? std::string() : "<p id=\"cut\">" + XmlEscape(cut) + "</p>\n") +
      "</header>\n"
      "<main id=\"view\" aria-label=\"" +
      title + "\">\n<div id=\"stage\"><div id=\"chart\">\n" + SvgChart(picture, true) +
      "</div></div>\n</main>\n"
      "<div id=\"tip\" role=\"status\" aria-live=\"polite\" hidden></div>\n"
      "<script type=\"application/json\" id=\"chart-data\">" +
      PageData(picture) + "</script>\n<script>\n" + std::string(EmbeddedText(kPageScript)) +
      "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace zt::render
