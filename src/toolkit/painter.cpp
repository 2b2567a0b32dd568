// The screen painter: expands a screen description into cells and writes them, with the drop
// shadow, straight into the screen's cells (the current colour and cursor are not touched).
#include "toolkit/painter.h"

#include <algorithm>
#include <string>

namespace zt {
namespace {

unsigned char Byte(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

// Expands one stream at the front of rest into exactly cells bytes and moves rest past it.
// False when the stream is cut short or expands to fewer bytes than the box has cells; bytes
// beyond the box are ignored.
bool ExpandStream(std::string_view& rest, std::size_t cells, std::string& out) {
  if (rest.size() < 3) return false;
  int method = Byte(rest, 0);
  std::size_t count = Byte(rest, 1) | (static_cast<std::size_t>(Byte(rest, 2)) << 8);
  if (rest.size() - 3 < count) return false;
  std::string_view data = rest.substr(3, count);
  rest.remove_prefix(3 + count);

  out.clear();
  auto put = [&](unsigned char value, std::size_t n) {
    out.append(std::min(n, cells - std::min(cells, out.size())), static_cast<char>(value));
  };
  if (method == description::kCopy) {
    out.assign(data.substr(0, std::min(cells, data.size())));
  } else if (method == description::kHighBitRuns) {
    for (std::size_t i = 0; i < data.size() && out.size() < cells; ++i) {
      unsigned char b = Byte(data, i);
      if (b < 128) {
        put(b, 1);
      } else {
        if (i + 1 >= data.size()) return false;
        put(static_cast<unsigned char>(b - 128), Byte(data, ++i));
      }
    }
  } else {
    // The marker is one byte when its high byte is 0; otherwise the two bytes of the word, so
    // that a stream using all 256 byte values can still hold runs.
    if (data.size() < 2) return false;
    unsigned char low = Byte(data, 0), high = Byte(data, 1);
    std::size_t marker_bytes = high == 0 ? 1 : 2;
    for (std::size_t i = 2; i < data.size() && out.size() < cells;) {
      bool at_marker = Byte(data, i) == low &&
                       (marker_bytes == 1 || (i + 1 < data.size() && Byte(data, i + 1) == high));
      if (!at_marker) {
        put(Byte(data, i), 1);
        ++i;
        continue;
      }
      if (i + marker_bytes + 2 > data.size()) return false;
      put(Byte(data, i + marker_bytes + 1), Byte(data, i + marker_bytes));
      i += marker_bytes + 2;
    }
  }
  return out.size() == cells;
}

}  // namespace

bool Painter::PaintScreen(int row, int col, std::string_view desc) {
  using platform::kScreenCols;
  using platform::kScreenRows;
  if (desc.size() < description::kHeaderBytes) return false;
  if (row == 0) row = Byte(desc, 0);
  if (col == 0) col = Byte(desc, 1);
  int width = Byte(desc, 2), height = Byte(desc, 3);
  bool slots = Byte(desc, 4) != 0;
  std::string_view rest = desc.substr(description::kHeaderBytes);
  std::string_view own_table;
  if (slots) {
    if (rest.size() < description::kTableBytes) return false;
    own_table = rest.substr(0, description::kTableBytes);
    rest.remove_prefix(description::kTableBytes);
  }
  auto cells = static_cast<std::size_t>(width * height);
  std::string chars, attrs;
  if (!ExpandStream(rest, cells, chars) || !ExpandStream(rest, cells, attrs)) return false;

  last_box_ = PaintedBox{row, col, row + height - 1, col + width - 1};
  bool shadow =
      shadow_on_ && last_box_.bottom < kScreenRows && last_box_.right + kShadowWidth <= kScreenCols;

  if (slots) {
    for (char& a : attrs) {
      int slot = static_cast<unsigned char>(a);
      // A slot outside the table keeps its byte rather than reading past the table.
      if (slot < 1 || slot > static_cast<int>(description::kTableBytes)) continue;
      a = static_cast<char>(use_program_colours_ ? colours_[static_cast<std::size_t>(slot - 1)]
                                                 : Byte(own_table, slot - 1));
    }
  }

  auto on_screen = [](int r, int c) {
    return r >= 1 && r <= kScreenRows && c >= 1 && c <= kScreenCols;
  };
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      if (!on_screen(row + r, col + c)) continue;
      auto i = static_cast<std::size_t>(r * width + c);
      screen_.Put(row + r, col + c,
                  platform::Cell{static_cast<unsigned char>(chars[i]),
                                 static_cast<unsigned char>(attrs[i])});
    }
  }

  if (shadow) {
    auto shade = [&](int r, int c) {
      if (!on_screen(r, c)) return;
      if (shadow_char_ == 0) {
        screen_.SetAttrAt(r, c, shadow_attr_);
      } else {
        screen_.Put(r, c, platform::Cell{shadow_char_, shadow_attr_});
      }
    };
    for (int r = last_box_.top + 1; r <= last_box_.bottom; ++r)
      for (int c = 1; c <= kShadowWidth; ++c) shade(r, last_box_.right + c);
    for (int c = 0; c < width; ++c) shade(last_box_.bottom + 1, last_box_.left + kShadowWidth + c);
  }
  return true;
}

void Painter::SaveScreen(std::span<unsigned char> buffer) const {
  platform::ScreenImage image;
  screen_.SaveImage(image);
  std::copy_n(image.begin(), std::min(buffer.size(), image.size()), buffer.begin());
}

void Painter::RestoreScreen(std::span<const unsigned char> buffer) {
  platform::ScreenImage image;
  screen_.SaveImage(image);
  std::copy_n(buffer.begin(), std::min(buffer.size(), image.size()), image.begin());
  screen_.RestoreImage(image);
}

}  // namespace zt
