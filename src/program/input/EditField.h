// The masked single-line editor every form field is read through. The template says, cell
// by cell, what may be typed: a blank takes any key, "0" a digit, "A" a letter (stored
// upper-cased), "_" stands for a fixed blank, and every other character is fixed text that
// the editor inserts by itself as the typing reaches it.
#pragma once

#include <cstdint>

#include "program/console/ShortString.h"

// Draws the field at the cursor in the current colours and returns when Enter is read.
// The caller places the cursor on the field's first cell; the field and the cell after it
// must fit on that row.
void EditField(ShortString& answer, ShortString fieldTemplate, std::uint8_t fill);
