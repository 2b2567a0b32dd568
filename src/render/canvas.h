// What a picture of the chart is drawn on: a few shapes and texts in points (1/72 inch), with
// groups that tell which chart row a shape belongs to. Cairo (PDF, PNG) and the SVG writer
// (SVG, HTML) draw the same calls, so the picture is laid out once.
#pragma once

#include <compare>
#include <memory>
#include <string>
#include <string_view>

namespace zt::render {

struct Colour {
  double r = 0, g = 0, b = 0, a = 1;
};

enum class Align { kLeft, kRight, kCentre };

// What a group of shapes stands for, for a viewer that can tell (the web page's hover).
struct GroupInfo {
  std::string kind;    // "life", "event", "scale", "mark", ...
  std::string title;   // shown on hover: name, dates as stored, places (UTF-8)
  std::string code;    // person code, empty for an event
  std::string number;  // ancestor number
  std::string name;    // the name (UTF-8)
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Rect(double x, double y, double w, double h, Colour fill) = 0;
  virtual void Line(double x1, double y1, double x2, double y2, Colour stroke, double width,
                    bool dashed = false) = 0;
  // An open (stroke only) or filled circle.
  virtual void Circle(double cx, double cy, double r, Colour colour, bool filled) = 0;
  // A filled triangle.
  virtual void Triangle(double x1, double y1, double x2, double y2, double x3, double y3,
                        Colour fill) = 0;
  // UTF-8 text with its baseline at y.
  virtual void Text(double x, double y, std::string_view utf8, double size, Align align,
                    Colour colour, bool bold = false, bool italic = false) = 0;
  // What is drawn until Unclip shows only inside this rectangle (a name cut by a sheet's edge).
  virtual void Clip(double x, double y, double w, double h) = 0;
  virtual void Unclip() = 0;
  virtual void BeginGroup(const GroupInfo& info) = 0;
  virtual void EndGroup() = 0;
};

inline constexpr const char* kFontFamily = "DejaVu Sans";

// A script no font of this machine shows, and the Debian package of the fonts that do.
struct MissingScript {
  std::string script;   // "Devanagari", "Han", ...
  std::string package;  // "fonts-noto-core", "fonts-noto-cjk"
  auto operator<=>(const MissingScript&) const = default;
};

// Measures texts in the chart's font (DejaVu Sans through pango, with the fonts fontconfig
// falls back to for the letters it lacks), in points.
class TextMeasure {
 public:
  TextMeasure();
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;
  double Width(std::string_view utf8, double size, bool bold = false) const;
  // The characters of the text that no font here has a glyph for (pango draws each as a box).
  int UnknownGlyphs(std::string_view utf8) const;
  bool Shows(std::string_view utf8) const { return UnknownGlyphs(utf8) == 0; }
  // The script of the first character of the text that no font here shows.
  MissingScript MissingScriptOf(std::string_view utf8) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zt::render
