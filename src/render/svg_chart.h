// The picture as SVG written directly, so that names stay text (searchable, selectable, and
// seen by a browser's hover), with each life a group that carries its code and number; and
// the web page around it.
#pragma once

#include <string>

#include "render/picture.h"

namespace zt::render {

// The whole picture as one SVG document (without the XML declaration when inline).
std::string SvgChart(const Picture& picture, bool inlined = false);
// One self-contained page: the SVG inline, hover over a life shows its name, dates as stored
// and places; the page scrolls, and zooms with buttons, keys and Ctrl+wheel.
std::string HtmlChart(const Picture& picture);

// Text for XML: & < > " escaped.
std::string XmlEscape(std::string_view text);

}  // namespace zt::render
