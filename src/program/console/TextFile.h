// A text output file: a name, a DOS handle and a 128-byte buffer. Bytes reach the disk when
// the buffer fills and when the file is closed. A failed operation leaves its code for
// `CheckIoResult`, and later operations do nothing until it has been looked at.
//
// When the host ends the run under the program (the line dropped), every open file's buffer
// is written out and the file closed, so what was written to it is on disk. The program's
// own ends keep DOS's way: Ctrl+Break and the runtime error report close nothing, and the
// buffered bytes are lost.
#pragma once

#include <cstdint>
#include <string_view>

#include "program/console/ShortString.h"

struct TextFile {
    static constexpr int kBufferSize = 128;
    static constexpr int kMaxName = 79;

    char name[kMaxName + 1];  // NUL-terminated CP437 bytes
    std::uint8_t nameLength;
    bool open;
    std::uint16_t handle;
    std::uint8_t buffer[kBufferSize];
    int buffered;
};

void BindFile(TextFile& file, std::string_view name);
void CreateFile(TextFile& file);
void WriteString(TextFile& file, std::string_view text);
inline void WriteString(TextFile& file, const ShortString& text) { WriteString(file, text.View()); }
void EndLine(TextFile& file);
void CloseFile(TextFile& file);

// The runtime's handler for the host's end of the run.
void WriteOutOpenFiles();
