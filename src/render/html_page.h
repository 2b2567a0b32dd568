// The chart as one web page a site can host: the SVG picture inline with its script and style
// sheet, nothing fetched. The page's script is one block with no inline handlers and no eval,
// so that a server may send it under a Content-Security-Policy that names the block's hash;
// what the script needs of the picture (its geometry, each row's details in plain words) is a
// JSON data block beside it, one record per group of kind "life" or "event", in their order.
//
// The page: names at 12 px and years at 11 px or more at 100 %; the year axis, and the names
// column when the names stand in one, stay in view while the chart scrolls; hovering, tapping
// or Enter on a row opens its details in a box kept inside the window (Esc closes it); zoom
// by buttons, keys and Ctrl+wheel about the point under the cursor; a search box that finds
// people by name with case and accents folded. Printed, the controls are left out and the
// picture fills the paper's width with all it draws: a legend the picture draws as a group of
// its own (any kind but "life" and "event", which the page takes for rows) is printed with it.
#pragma once

#include <string>

#include "render/picture.h"

namespace zt::render {

std::string HtmlChart(const Picture& picture);

}  // namespace zt::render
