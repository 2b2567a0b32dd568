// The picture through cairo.
#include "render/cairo_chart.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/utf8.h"
#include "render/drawn_chart.h"

namespace zt::render {
namespace {

// Draws charts through cairo and pango and returns the finished documents as strings of bytes.
// CairoCanvas turns the drawing calls of a Picture into cairo calls, with its texts laid out by a
// TextLayout, the class TextMeasure also uses to measure them. PdfChart and PngChart each make a
// surface, scale its context from points to the page or pixel size, and let the picture draw
// itself. SheetsPdf instead collects ready grey sheets through Add and hands over the document in
// Finish, which comes last. Cairo records errors in its objects, so Check reads a surface's status
// at chosen points and throws ChartFailure.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
// g_object_unref takes an untyped pointer, so it needs this wrapper to fit the typed function
// parameter of Deleter.
void FreeLayout(PangoLayout* layout) {
  g_object_unref(layout);
}
using Layout = std::unique_ptr<PangoLayout, Deleter<PangoLayout, FreeLayout>>;
using FontDescription = std::unique_ptr<PangoFontDescription,
                                        Deleter<PangoFontDescription, pango_font_description_free>>;

// One pango layout for every text drawn on a context, in the chart's font, sizes in points of
// the context; the font is set again only when it changes (a layout per text would cost more
// than the drawing).
class TextLayout {
 public:
  explicit TextLayout(cairo_t* cr) : layout_(pango_cairo_create_layout(cr)) {
    PangoContext* context = pango_layout_get_context(layout_.get());
    pango_cairo_context_set_resolution(context, 72);
    // The chart reads left to right: a name in a right-to-left script is ordered and shaped
    // as its script writes it, inside a line whose number and brackets stay where the chart
    // puts them, and its width is measured the same way.
    pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
    // With automatic direction on, pango would take the direction from the text's first strong
    // letter and override the base direction set above.
    pango_layout_set_auto_dir(layout_.get(), FALSE);
    // Pango has to be told that the context was altered after the layout was made, or the layout
    // may go on using what it worked out before.
    pango_layout_context_changed(layout_.get());
  }
  // Returns the one shared layout, loaded with this text. The next call replaces its content, so a
  // caller must finish measuring or drawing before it sets another text.
  PangoLayout* Set(std::string_view utf8, double size, bool bold, bool italic) {
    // The initial size of -1 differs from any real size, so the first call sets the font.
    if (size != size_ || bold != bold_ || italic != italic_) {
      FontDescription font(pango_font_description_new());
      pango_font_description_set_family(font.get(), kFontFamily);
      // An absolute size is counted in the context's units times PANGO_SCALE, which is 1024: size
      // 8 is passed as 8192.
      pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
      pango_font_description_set_weight(font.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
      pango_font_description_set_style(font.get(),
                                       italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
      // The layout keeps its own copy of the description, so the local one may be freed at the end
      // of this block.
      pango_layout_set_font_description(layout_.get(), font.get());
      size_ = size, bold_ = bold, italic_ = italic;
    }
    // The length is passed along because a string_view need not end in a zero byte.
    pango_layout_set_text(layout_.get(), utf8.data(), static_cast<int>(utf8.size()));
    return layout_.get();
  }

 private:
  Layout layout_;
  double size_ = -1;
  bool bold_ = false, italic_ = false;
};

class CairoCanvas final : public Canvas {
 public:
  // The context is borrowed and must outlive the canvas. Its scale has to be set before the canvas
  // is made, since pango takes over the transformation when the layout is created.
  explicit CairoCanvas(cairo_t* cr) : cr_(cr), text_(cr) {}
  void Rect(double x, double y, double w, double h, Colour fill) override {
    Set(fill);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }
  void Line(double x1, double y1, double x2, double y2, Colour stroke, double width,
            bool dashed) override {
    Set(stroke);
    cairo_set_line_width(cr_, width);
    const double dash[] = {3, 2};
    // Dashes are 3 units on and 2 off; a count of 0 gives a solid line.
    cairo_set_dash(cr_, dash, dashed ? 2 : 0, 0);
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    cairo_stroke(cr_);
    // The dash pattern stays in the context, so without this reset the outline of a later Circle
    // would be dashed too.
    cairo_set_dash(cr_, dash, 0, 0);
  }
  void Circle(double cx, double cy, double r, Colour colour, bool filled) override {
    // Without a new sub-path, cairo would join a point left over from earlier drawing to the start
    // of the arc.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0, 6.283185307179586);
    if (filled) {
      Set(colour);
      cairo_fill(cr_);
      return;
    }
    // An open circle is first filled with white, which hides lines running beneath it. The fill
    // preserves the path so that the same circle can then be stroked.
    Set({1, 1, 1});
    cairo_fill_preserve(cr_);
    Set(colour);
    cairo_set_line_width(cr_, 1);
    cairo_stroke(cr_);
  }
  void Triangle(double x1, double y1, double x2, double y2, double x3, double y3,
                Colour fill) override {
    Set(fill);
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    cairo_line_to(cr_, x3, y3);
    cairo_close_path(cr_);
    cairo_fill(cr_);
  }
  // The given y is the baseline of the text, and x its left edge, right edge or middle depending
  // on align. For a text 40 wide at x = 100, drawing starts at 100, 60 or 80.
  void Text(double x, double y, std::string_view utf8, double size, Align align, Colour colour,
            bool bold, bool italic) override {
    PangoLayout* layout = text_.Set(utf8, size, bold, italic);
    PangoRectangle logical;
    // The logical extents count the advance of blanks, which the ink extents would miss, and are
    // what TextMeasure::Width reads as well.
    pango_layout_get_extents(layout, nullptr, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    const double left = align == Align::kLeft    ? x
                        : align == Align::kRight ? x - width
                                                 : x - width / 2;
    Set(colour);
    // Pango draws from the layout's top left corner, so the baseline's depth is subtracted to put
    // the letters on y.
    cairo_move_to(cr_, left, y - baseline);
    pango_cairo_show_layout(cr_, layout);
  }
  // Saves the state so that Unclip can bring back the earlier clip; the calls must come in pairs.
  // Nested clips narrow to their common area.
  void Clip(double x, double y, double w, double h) override {
    cairo_save(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
  }
  void Unclip() override { cairo_restore(cr_); }
  // Groups leave no trace in the drawing here, so both calls are empty.
  void BeginGroup(const GroupInfo&) override {}
  void EndGroup() override {}

 private:
  void Set(Colour c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }
  cairo_t* cr_;
  TextLayout text_;
};

constexpr double kNameSize = 8;  // the size a text is tried in for its glyphs

// The scripts the import writes in Latin letters, named as its report names them, and the
// Debian package of the Noto fonts that show them (the ideographs, kana and hangul come in a
// package of their own, several times the size of the others together).
MissingScript ScriptFonts(GUnicodeScript script) {
  struct Named {
    GUnicodeScript script;
    const char* name;
    bool cjk;
  };
  static constexpr Named kNamed[] = {
      {G_UNICODE_SCRIPT_ARABIC, "Arabic", false},
      {G_UNICODE_SCRIPT_ARMENIAN, "Armenian", false},
      {G_UNICODE_SCRIPT_BENGALI, "Bengali", false},
      {G_UNICODE_SCRIPT_CYRILLIC, "Cyrillic", false},
      {G_UNICODE_SCRIPT_DEVANAGARI, "Devanagari", false},
      {G_UNICODE_SCRIPT_GEORGIAN, "Georgian", false},
      {G_UNICODE_SCRIPT_GREEK, "Greek", false},
      {G_UNICODE_SCRIPT_GUJARATI, "Gujarati", false},
      {G_UNICODE_SCRIPT_GURMUKHI, "Gurmukhi", false},
      {G_UNICODE_SCRIPT_HEBREW, "Hebrew", false},
      {G_UNICODE_SCRIPT_KANNADA, "Kannada", false},
      {G_UNICODE_SCRIPT_LATIN, "Latin", false},
      {G_UNICODE_SCRIPT_MALAYALAM, "Malayalam", false},
      {G_UNICODE_SCRIPT_TAMIL, "Tamil", false},
      {G_UNICODE_SCRIPT_TELUGU, "Telugu", false},
      {G_UNICODE_SCRIPT_THAI, "Thai", false},
      {G_UNICODE_SCRIPT_BOPOMOFO, "Bopomofo", true},
      {G_UNICODE_SCRIPT_HAN, "Han", true},
      {G_UNICODE_SCRIPT_HANGUL, "Hangul", true},
      {G_UNICODE_SCRIPT_HIRAGANA, "Hiragana", true},
      {G_UNICODE_SCRIPT_KATAKANA, "Katakana", true},
  };
  for (const Named& n : kNamed) {
    if (n.script == script) return {n.name, n.cjk ? "fonts-noto-cjk" : "fonts-noto-core"};
  }
  // Scripts outside the table get a general wording and the smaller package.
  return {"some letters", "fonts-noto-core"};
}

// Cairo calls this repeatedly with successive pieces of the document. The closure must be a
// std::string that lives as long as the surface writing to it.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Cairo hands back an object in an error state rather than a null pointer, and the state stays
// once set, so one check after several calls catches a failure in any of them that reached the
// surface.
void Check(cairo_surface_t* surface, const char* what) {
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    throw ChartFailure(std::string("cannot draw the ") + what + ": " +
                           cairo_status_to_string(cairo_surface_status(surface)),
                       1);
  }
}

}  // namespace

// The order of the members matters: each is built from the one before it, and they are released in
// reverse. One pixel is enough, as nothing is drawn, only measured.
struct TextMeasure::Impl {
  Surface surface{cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)};
  Context cr{cairo_create(surface.get())};
  TextLayout text{cr.get()};
};

TextMeasure::TextMeasure() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
TextMeasure::~TextMeasure() = default;

// Although const, this loads the text into the shared layout, so two threads must not use one
// TextMeasure at the same time.
double TextMeasure::Width(std::string_view utf8, double size, bool bold) const {
  PangoRectangle logical;
  pango_layout_get_extents(impl_->text.Set(utf8, size, bold, false), nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

int TextMeasure::UnknownGlyphs(std::string_view utf8) const {
  return pango_layout_get_unknown_glyphs_count(impl_->text.Set(utf8, kNameSize, false, false));
}

// Tries the characters one at a time and names the script of the first that the fonts cannot show;
// later ones are not looked at.
MissingScript TextMeasure::MissingScriptOf(std::string_view utf8) const {
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = DecodeUtf8(utf8.substr(at));
    const std::string_view one = utf8.substr(at, step.length);
    // Advancing before the test below lets the loop move past bytes that do not decode as a
    // character.
    at += step.length;
    if (step.kind != Utf8Step::Kind::kChar || UnknownGlyphs(one) == 0) continue;
    return ScriptFonts(g_unichar_get_script(static_cast<gunichar>(step.cp)));
  }
  // Reached when no single character lacks a glyph; the unknown script is not in the table, so the
  // general wording results.
  return ScriptFonts(G_UNICODE_SCRIPT_UNKNOWN);
}

double OnePageScale(const Picture& picture, double width, double height) {
  const PageWindow whole = picture.Whole();
  return std::min(width / picture.PageWidth(whole), height / picture.PageHeight(whole));
}

std::string PdfChart(const Picture& picture, const PdfLayout& layout) {
  // Declared outside the block so that it outlives the surface, which writes into it until it is
  // destroyed.
  std::string bytes;
  {
    Surface surface(
        cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, layout.width, layout.height));
    Check(surface.get(), "PDF");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   picture.Title().c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "zt-chart");
    Context cr(cairo_create(surface.get()));
    if (layout.onePage) {
      const PageWindow whole = picture.Whole();
      const double scale = OnePageScale(picture, layout.width, layout.height);
      cairo_save(cr.get());
      cairo_scale(cr.get(), scale, scale);
      CairoCanvas canvas(cr.get());
      picture.Draw(canvas, whole);
      cairo_restore(cr.get());
      cairo_show_page(cr.get());
    } else {
      const Sheets sheets = picture.Paginate(layout.width, layout.height);
      for (const PageWindow& page : sheets.pages) {
        // Saving and restoring around each page keeps the scales from multiplying: at 0.5, the
        // second page would otherwise be drawn at 0.25.
        cairo_save(cr.get());
        cairo_scale(cr.get(), sheets.scale, sheets.scale);
        CairoCanvas canvas(cr.get());
        picture.Draw(canvas, page);
        cairo_restore(cr.get());
        cairo_show_page(cr.get());
      }
    }
    cr.reset();
    // Finishing writes the rest of the document into bytes, so the status is read again afterwards
    // to catch errors from drawing as well as from writing.
    cairo_surface_finish(surface.get());
    Check(surface.get(), "PDF");
  }
  return bytes;
}

std::string PngChart(const Picture& picture, int dpi) {
  const PageWindow whole = picture.Whole();
  const double scale = dpi / 72.0;
  // Rounded up so that a partial last pixel is kept: 595 points at 150 dpi are 1239.6 pixels,
  // giving 1240.
  const double width = std::ceil(picture.PageWidth(whole) * scale);
  const double height = std::ceil(picture.PageHeight(whole) * scale);
  // Cairo's image surfaces stop at 32767 pixels a side.
  if (width > 32767 || height > 32767) {
    throw ChartFailure("the picture would be " + std::to_string(static_cast<long>(width)) + " x " +
                           std::to_string(static_cast<long>(height)) +
                           " pixels, more than PNG can take here: ask for a lower --dpi",
                       1);
  }
  // A new image surface of this format starts out black, so a light background has to come from
  // the picture's own drawing.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                             static_cast<int>(height)));
  Check(surface.get(), "PNG");
  {
    Context cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    CairoCanvas canvas(cr.get());
    picture.Draw(canvas, whole);
  }
  std::string bytes;
  if (cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &bytes) !=
      CAIRO_STATUS_SUCCESS) {
    throw ChartFailure("cannot write the PNG picture", 1);
  }
  return bytes;
}

// The surface holds the address of bytes, which stays fixed because Impl lives on the heap. Since
// bytes is declared first it is destroyed last, after a surface that may still write to it.
struct SheetsPdf::Impl {
  std::string bytes;
  Surface surface;
  double dpi;
  int pages = 0;
};

SheetsPdf::SheetsPdf(const std::string& title, double dpi) : impl_(std::make_unique<Impl>()) {
  impl_->dpi = dpi;
  // Each page is given its sheet's size before it is drawn.
  impl_->surface.reset(cairo_pdf_surface_create_for_stream(AppendBytes, &impl_->bytes, 612, 792));
  Check(impl_->surface.get(), "PDF");
  cairo_pdf_surface_set_metadata(impl_->surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(impl_->surface.get(), CAIRO_PDF_METADATA_CREATOR, "zt-timeline");
}

SheetsPdf::~SheetsPdf() = default;

// Appends one page from rows of grey bytes, top to bottom without padding. A sheet with no area or
// too few pixels is skipped silently and not counted as a page.
void SheetsPdf::Add(int width, int height, const std::vector<std::uint8_t>& pixels) {
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return;
  }
  Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  Check(sheet.get(), "PDF");
  // Cairo asks for a flush before its pixels are touched directly, and for the mark_dirty call
  // below once they have been changed.
  cairo_surface_flush(sheet.get());
  unsigned char* data = cairo_image_surface_get_data(sheet.get());
  const int stride = cairo_image_surface_get_stride(sheet.get());
  for (int y = 0; y < height; ++y) {
    // The stride is in bytes and may exceed four times the width, so each row's start is computed
    // from it.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t grey =
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)];
      // The grey value is repeated in red, green and blue: 96, or 0x60, becomes 0x606060.
      row[x] = grey << 16 | grey << 8 | grey;
    }
  }
  cairo_surface_mark_dirty(sheet.get());
  const double scale = 72.0 / impl_->dpi;
  // The size applies to the current page only while nothing has been drawn on it, so it is set
  // before painting. A sheet 850 pixels wide at 100 dpi becomes 612 points.
  cairo_pdf_surface_set_size(impl_->surface.get(), width * scale, height * scale);
  Context cr(cairo_create(impl_->surface.get()));
  cairo_scale(cr.get(), scale, scale);
  cairo_set_source_surface(cr.get(), sheet.get(), 0, 0);
  cairo_paint(cr.get());
  cairo_show_page(cr.get());
  ++impl_->pages;
}

// Gives an empty string when no page was added. Otherwise it closes the document and gives up the
// surface, so neither Add nor Finish can be used afterwards.
std::string SheetsPdf::Finish() {
  if (impl_->pages == 0) return {};
  cairo_surface_finish(impl_->surface.get());
  Check(impl_->surface.get(), "PDF");
  // The surface is released before the bytes are moved out, so nothing can write to the string any
  // more.
  impl_->surface.reset();
  return std::exchange(impl_->bytes, {});
}

}  // namespace zt::render
