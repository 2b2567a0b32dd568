// The picture through cairo: PDF pages and a PNG picture.
#pragma once

#include <string>

#include "render/picture.h"

namespace zt::render {

struct PdfLayout {
  double width = 595.28, height = 841.89;  // the paper in points, as it lies
  bool onePage = false;                    // the whole chart scaled onto one page
};

// How much the whole picture shrinks (or grows) to fill one page of width x height points.
double OnePageScale(const Picture& picture, double width, double height);
// The PDF bytes: the picture split across pages of the paper (the left column and the year
// scale on every page), or scaled onto one.
std::string PdfChart(const Picture& picture, const PdfLayout& layout);
// The PNG bytes of the whole picture at dpi.
std::string PngChart(const Picture& picture, int dpi);

}  // namespace zt::render
