// Drawing pages and writing them through libpng's simplified interface, whose control block
// is released by a guard on every path.
#include "preview/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zt::preview {
namespace {

// Owns a png_image for its lifetime.
class PngImage {
 public:
  PngImage() {
    // libpng wants the control block zeroed and its version set before the first call on it.
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image_); }
  // A copy would share the control block and free it a second time.
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  png_image* get() { return &image_; }
  std::string Message() const { return image_.message; }

 private:
  png_image image_;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Keeps the darker of the old and new values, so a grey outline of 96 crossing a black dot leaves
// it at 0 and the drawing order does not matter. Pixels outside the picture are ignored, which
// lets callers draw shapes that overlap an edge.
void Fill(GreyImage& image, int x, int y, std::uint8_t value) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  std::uint8_t& p =
      image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                   static_cast<std::size_t>(x)];
  p = std::min(p, value);
}

}  // namespace

GreyImage RenderPage(const Page& page, const PaperSettings& paper, int dpi) {
  GreyImage image;
  dpi = std::clamp(dpi, 10, 1440);
  image.width = static_cast<int>(paper.width * dpi / kUnitsPerInchX);
  image.height = static_cast<int>(paper.length * dpi / kUnitsPerInchY);
  image.pixels.assign(
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 255);
  const double sx = static_cast<double>(dpi) / kUnitsPerInchX;
  const double sy = static_cast<double>(dpi) / kUnitsPerInchY;
  for (const Dot& d : page.dots) {
    if (d.x < 0 || d.x >= paper.width || d.y < 0 || d.y >= paper.length) continue;
    // The dot's size is in vertical units, 1080 to the inch: size 15 at 100 dpi gives a radius of
    // 15 * 100 / 1080 / 2, about 0.69 pixels. The lower limit keeps dots visible at coarse
    // resolutions.
    const double r = std::max(0.5, d.size * sy / 2);
    // Adding the radius makes the stored position the dot's top left corner, not its centre.
    const double cx = static_cast<double>(d.x) * sx + r;
    const double cy = static_cast<double>(d.y) * sy + r;
    for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r));
         ++y) {
      for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r));
           ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        // Distance is taken from the pixel's centre. At the smallest radius the limit is 0.25 +
        // 0.25 = 0.5, the squared distance from a pixel's corner to its centre, so a dot falling
        // between four pixels still leaves a mark.
        if (dx * dx + dy * dy <= r * r + 0.25) Fill(image, x, y, 0);
      }
    }
  }
  // Four fifths of the pitch leaves a gap between neighbouring cells; at least 2 pixels keep
  // opposite edges apart.
  const int cell_w = std::max(2, static_cast<int>(paper.text_pitch * sx * 0.8));
  const int cell_h = std::max(2, dpi / 10);
  for (const TextMark& t : page.text) {
    if (t.byte == ' ' || t.x < 0 || t.x >= paper.width || t.y < 0 || t.y >= paper.length) continue;
    const int x0 = static_cast<int>(static_cast<double>(t.x) * sx);
    const int y0 = static_cast<int>(static_cast<double>(t.y) * sy);
    for (int i = 0; i < cell_w; ++i) {
      Fill(image, x0 + i, y0, 96);
      Fill(image, x0 + i, y0 + cell_h - 1, 96);
    }
    for (int j = 0; j < cell_h; ++j) {
      Fill(image, x0, y0 + j, 96);
      Fill(image, x0 + cell_w - 1, y0 + j, 96);
    }
  }
  return image;
}

bool WritePng(const std::string& path, const GreyImage& image, std::string& error) {
  // Checked before the file is opened, so a bad picture neither creates nor truncates one.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() !=
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    error = "empty picture";
    return false;
  }
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  PngImage png;
  png.get()->width = static_cast<png_uint_32>(image.width);
  png.get()->height = static_cast<png_uint_32>(image.height);
  png.get()->format = PNG_FORMAT_GRAY;
  if (!png_image_write_to_stdio(png.get(), file.get(), 0, image.pixels.data(), 0, nullptr)) {
    error = "cannot write " + path + ": " + png.Message();
    return false;
  }
  // Buffered data may reach the disk only on closing, so a full disk can show up here. Releasing
  // the pointer first keeps the guard from closing the file twice.
  if (std::fclose(file.release()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, GreyImage& image, std::string& error) {
  PngImage png;
  if (!png_image_begin_read_from_file(png.get(), path.c_str())) {
    error = "cannot read " + path + ": " + png.Message();
    return false;
  }
  // The format must be chosen between the two read calls: it makes libpng convert to one grey byte
  // per pixel, and PNG_IMAGE_SIZE below depends on it.
  png.get()->format = PNG_FORMAT_GRAY;
  image.width = static_cast<int>(png.get()->width);
  image.height = static_cast<int>(png.get()->height);
  image.pixels.assign(PNG_IMAGE_SIZE(*png.get()), 255);
  if (!png_image_finish_read(png.get(), nullptr, image.pixels.data(), 0, nullptr)) {
    error = "cannot read " + path + ": " + png.Message();
    return false;
  }
  return true;
}

}  // namespace zt::preview
