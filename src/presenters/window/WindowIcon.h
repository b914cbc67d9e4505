// The program's icon, drawn from the intro's logo: the intro screen as the VGA shows it at
// power on (9 x 16 cells, the default palette), the logo's bounding box cut out, shown at
// 4:3 as on the monitor, centred in a black square and averaged down to the icon's size.
// The menu entry's icons (made at build time) and the window's are this one drawing.
#pragma once

#include <cstdint>
#include <vector>

namespace presenters::window {

// The icon's `size` x `size` RGB pixels, row by row; empty if the intro screen is blank.
std::vector<std::uint8_t> DrawIcon(int size);

}  // namespace presenters::window
