#include "program/screens/Screens.h"

#include "pc/Machine.h"

void ShowScreen(const ScreenImage& image) {
    pc::Pc().text.CopyIn(0, image.bytes, sizeof image.bytes);
}

// A start scan line of 20 lies below the character cell's last line, so no cursor shows.
void HideCursor() { pc::Pc().video.SetCursorShape(0x14, 0); }

// Scan lines 6 to 7: the standard underline.
void ShowCursor() { pc::Pc().video.SetCursorShape(6, 7); }
