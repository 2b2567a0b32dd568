// The picture as SVG.
#include "render/svg_chart.h"

#include <cstdio>

#include "platform/utf8.h"
#include "render/canvas.h"

namespace zt::render {
namespace {

// Coordinates, sizes and opacities all pass through here, so they share MarkupNumber's default
// precision.
std::string Num(double v) {
  return MarkupNumber(v);
}

// Returns a colour attribute with its own leading space, to be appended straight after another
// attribute. Channels are expected in 0 to 1 and are rounded to the nearest byte: 0.5 gives 0.5 *
// 255 + 0.5 = 128, written as 80.
std::string Paint(const char* what, Colour c) {
  char text[96];
  std::snprintf(text, sizeof text, " %s=\"#%02x%02x%02x\"", what, static_cast<int>(c.r * 255 + 0.5),
                static_cast<int>(c.g * 255 + 0.5), static_cast<int>(c.b * 255 + 0.5));
  std::string s = text;
  // The six-digit colour has no room for alpha, so a translucent colour gets a second attribute,
  // such as fill-opacity; an opaque one relies on SVG's default of 1.
  if (c.a < 1) s += " " + std::string(what) + "-opacity=\"" + Num(c.a) + "\"";
  return s;
}

// Whether the text holds a letter of a script written from right to left (Hebrew, Arabic,
// Syriac, Thaana, N'Ko and their presentation forms; the historic ones above U+10800).
bool HoldsRightToLeft(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = DecodeUtf8(utf8.substr(at));
    at += step.length;
    // Bytes that do not decode to a character are stepped over, so a damaged name is still judged
    // by its readable letters.
    if (step.kind != Utf8Step::Kind::kChar) continue;
    const char32_t c = step.cp;
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
        (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
        (c >= 0x1E800 && c <= 0x1EFFF)) {
      return true;
    }
  }
  return false;
}

// Appends each call to the caller's string as one element, so call order is paint order: later
// shapes cover earlier ones. The string is held by reference and must outlive the canvas. Clip and
// BeginGroup each leave a <g> open, so their closing calls must come in reverse order to keep the
// markup well formed.
class SvgCanvas final : public Canvas {
 public:
  explicit SvgCanvas(std::string& out) : out_(out) {}
  void Rect(double x, double y, double w, double h, Colour fill) override {
    out_ += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
            Num(h) + "\"" + Paint("fill", fill) + "/>\n";
  }
  void Line(double x1, double y1, double x2, double y2, Colour stroke, double width,
            bool dashed) override {
    out_ += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
            Num(y2) + "\"" + Paint("stroke", stroke) + " stroke-width=\"" + Num(width) + "\"" +
            (dashed ? " stroke-dasharray=\"3 2\"" : "") + "/>\n";
  }
  void Circle(double cx, double cy, double r, Colour colour, bool filled) override {
    // An unfilled circle is painted white inside its stroke, so a line drawn before it does not
    // show through.
    out_ += "<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(r) + "\"" +
            (filled ? Paint("fill", colour) : " fill=\"#ffffff\"" + Paint("stroke", colour)) +
            "/>\n";
  }
  void Triangle(double x1, double y1, double x2, double y2, double x3, double y3,
                Colour fill) override {
    out_ += "<polygon points=\"" + Num(x1) + "," + Num(y1) + " " + Num(x2) + "," + Num(y2) + " " +
            Num(x3) + "," + Num(y3) + "\"" + Paint("fill", fill) + "/>\n";
  }
  void Text(double x, double y, std::string_view utf8, double size, Align align, Colour colour,
            bool bold, bool italic) override {
    out_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + Num(size) + "\"";
    // Left alignment writes nothing, because SVG anchors text at its start by default.
    if (align == Align::kRight) out_ += " text-anchor=\"end\"";
    if (align == Align::kCentre) out_ += " text-anchor=\"middle\"";
    if (bold) out_ += " font-weight=\"bold\"";
    if (italic) out_ += " font-style=\"italic\"";
    // A name in a right-to-left script keeps the chart's left-to-right line around it, so that
    // the anchor is the side the picture meant in any page it is set into.
    if (HoldsRightToLeft(utf8)) out_ += " direction=\"ltr\" unicode-bidi=\"embed\"";
    out_ += Paint("fill", colour) + ">" + XmlEscape(utf8) + "</text>\n";
  }
  void Clip(double x, double y, double w, double h) override {
    // The counter gives each clip of this canvas its own id, since the group's url(#...) finds its
    // rectangle by that id.
    const std::string id = "clip" + std::to_string(++clips_);
    out_ += "<clipPath id=\"" + id + "\"><rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" +
            Num(w) + "\" height=\"" + Num(h) + "\"/></clipPath><g clip-path=\"url(#" + id +
            ")\">\n";
  }
  void Unclip() override { out_ += "</g>\n"; }
  void BeginGroup(const GroupInfo& info) override {
    out_ += "<g class=\"" + info.kind + "\"";
    if (!info.code.empty()) out_ += " data-code=\"" + info.code + "\"";
    if (!info.number.empty()) out_ += " data-number=\"" + info.number + "\"";
    if (!info.name.empty()) out_ += " data-name=\"" + XmlEscape(info.name) + "\"";
    out_ += ">";
    // The title comes before any shape of the group, as its first child, where browsers take it
    // for the hover text.
    if (!info.title.empty()) out_ += "<title>" + XmlEscape(info.title) + "</title>";
    out_ += "\n";
  }
  void EndGroup() override { out_ += "</g>\n"; }

 private:
  std::string& out_;
  int clips_ = 0;
};

}  // namespace

// With two decimals, 12.50 becomes 12.5 and 3.00 becomes 3, which keeps the markup short.
std::string MarkupNumber(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative value such as -0.001 rounds to -0.00 and is trimmed to -0; it is written as
  // plain 0.
  return s == "-0" ? "0" : s;
}

// Works byte by byte, which is sound for UTF-8 because the bytes of a multi-byte character never
// equal these ASCII signs. The double quote is replaced too, so the result also fits inside a
// double-quoted attribute.
std::string XmlEscape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string SvgChart(const Picture& picture, bool inlined) {
  const PageWindow whole = picture.Whole();
  const std::string w = Num(picture.PageWidth(whole));
  const std::string h = Num(picture.PageHeight(whole));
  std::string out;
  // An XML declaration may stand only at the very start of a document, so markup set into a page
  // goes without it.
  if (!inlined) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The viewBox repeats the width and height, so one unit is one point of the picture's layout and
  // a resized image scales as a whole.
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"" + kFontFamily +
         ", sans-serif\">\n<title>" + XmlEscape(picture.Title()) + "</title>\n";
  SvgCanvas canvas(out);
  picture.Draw(canvas, whole);
  out += "</svg>\n";
  return out;
}

}  // namespace zt::render
