// Pages of printer dots as pictures: a page drawn into grey pixels at a chosen resolution,
// and the pixels written as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preview/escp_interpreter.h"

namespace zt::preview {

struct GreyImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 0 black, 255 white
  std::uint8_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The sheet at dpi pixels per inch: every dot a black disc of its pin's size, every character
// other than a blank a grey outline of its cell. What lies off the sheet is left out.
GreyImage RenderPage(const Page& page, const PaperSettings& paper, int dpi);

// Writes an 8-bit grey PNG. False with a reason when the file cannot be written.
[[nodiscard]] bool WritePng(const std::string& path, const GreyImage& image, std::string& error);

// Reads an 8-bit grey PNG back (for checks of what was written). False with a reason.
[[nodiscard]] bool ReadPng(const std::string& path, GreyImage& image, std::string& error);

}  // namespace zt::preview
