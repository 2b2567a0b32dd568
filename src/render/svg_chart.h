// The picture as SVG written directly, so that names stay text (searchable, selectable, and
// seen by a browser's hover), with each life a group that carries its code and number. The
// web page around it is html_page.h's.
#pragma once

#include <string>

#include "render/picture.h"

namespace zt::render {

// The whole picture as one SVG document (without the XML declaration when inline).
std::string SvgChart(const Picture& picture, bool inlined = false);

// A number as the markup writes it: at most `decimals` places, no trailing zeros, never "-0".
std::string MarkupNumber(double v, int decimals = 2);

// Text for XML: & < > " escaped.
std::string XmlEscape(std::string_view text);

}  // namespace zt::render
