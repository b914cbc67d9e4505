// Putting a picture on the display, and the cursor's shape.
#pragma once

#include "program/screens/ScreenImages.h"

// One block copy of the image over the text buffer; cursor, `TextAttribute` and palette
// stay as they are.
void ShowScreen(const ScreenImage& image);
void HideCursor();
void ShowCursor();
