// The picture through cairo: PDF pages and a PNG picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// Sheets of grey pixels (rows top to bottom, 0 black, 255 white) as the pages of a PDF, each
// page the size of its sheet at dpi pixels to the inch: what a dot-matrix printer would have
// put on paper, for a printer that takes documents.
class SheetsPdf {
 public:
  SheetsPdf(const std::string& title, double dpi);
  ~SheetsPdf();
  SheetsPdf(const SheetsPdf&) = delete;
  SheetsPdf& operator=(const SheetsPdf&) = delete;
  void Add(int width, int height, const std::vector<std::uint8_t>& pixels);
  // The PDF; no sheet added gives none.
  std::string Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zt::render
