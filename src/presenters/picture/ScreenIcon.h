// An icon drawn from a screen's logo: the screen as the VGA shows it at power on (9 x 16 cells, the default palette), the logo's bounding box cut out, shown at
// 4:3 as on the monitor, centred in a black square and averaged down to the icon's size.
// The menu entry's icons (made at build time from the intro) and the window's (the host
// hands it the same drawing) are this one.
#pragma once

#include <cstdint>
#include <vector>

namespace presenters::picture {

// The icon's `size` x `size` RGB pixels, row by row; empty if `screen` is blank.
std::vector<std::uint8_t> DrawIcon(const std::uint8_t (&screen)[4000], int size);

}  // namespace presenters::picture
