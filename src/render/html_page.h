// The chart as one web page a site can host: the SVG picture inline with its script and style
// sheet, nothing fetched. The page's script is one block with no inline handlers and no eval,
// so that a server may send it under a Content-Security-Policy that names the block's hash;
// what the script needs of the picture (its geometry, each row's details in plain words) is a
// JSON data block beside it.
//
// The page: names at 12 px and years at 11 px or more at 100 %; the year axis and the left
// column stay in view while the chart scrolls; hovering, tapping or pressing Enter on a row
// opens its details in a box kept inside the window (Esc closes it); zoom by buttons, keys and
// Ctrl+wheel about the point under the cursor; a search box that finds people by name with
// case and accents folded; when printed, the controls are left out and the picture, with
// whatever it draws besides the rows (its legend), fills the paper's width.
#pragma once

#include <string>

#include "render/picture.h"

namespace zt::render {

std::string HtmlChart(const Picture& picture);

// The zoom the page calls 100 %: the picture's points scaled so that its names and its small
// texts (years, scale) reach the sizes a screen reader of the page needs.
double PageBaseZoom();

}  // namespace zt::render
