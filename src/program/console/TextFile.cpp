/*
 * Buffers text output for DOS files and keeps a table of the open ones, so they can still be
 * written out when the host ends the run. A file is bound to a name, created, written and closed,
 * in that order. Failures go to the shared I/O result, and while one is pending, creating, writing
 * and closing return at once.
 */
#include "program/console/TextFile.h"

#include "program/console/IoResult.h"
#include "program/console/Runtime.h"
#include "pc/Machine.h"

using pc::Pc;

namespace {

constexpr std::uint16_t kFileNotOpenForOutput = 105;

// The files open for output, one for each DOS handle a program may hold.
constexpr int kMaxOpenFiles = pc::DosFiles::kMaxHandles - pc::DosFiles::kFirstFileHandle;
TextFile* openFiles[kMaxOpenFiles];
ZeroAtStart zeroOpenFiles(openFiles, sizeof openFiles);

void NoteOpen(TextFile& file) {
    for (TextFile*& slot : openFiles)
        if (!slot) {
            slot = &file;
            return;
        }
}

// A file that is not in the table is left alone, so BindFile can call this on one never opened.
void NoteClosed(const TextFile& file) {
    for (TextFile*& slot : openFiles)
        if (slot == &file) slot = nullptr;
}

void Flush(TextFile& file) {
    if (file.buffered == 0) return;
    const pc::DosResult r = Pc().dos.Write(file.handle, file.buffer, static_cast<std::size_t>(file.buffered));
    // Emptied even when the write failed: those bytes are dropped, and the next one cannot land
    // past the buffer's end.
    file.buffered = 0;
    if (r.code != 0) SetIoResult(r.code);
}

bool ReadyForOutput(TextFile& file) {
    if (PendingIoResult() != 0) return false;
    if (!file.open) {
        SetIoResult(kFileNotOpenForOutput);
        return false;
    }
    return true;
}

}  // namespace

void BindFile(TextFile& file, std::string_view name) {
    // A 100-byte name keeps its first 79 bytes, with the NUL at index 79, the array's last.
    const std::size_t n = name.size() < TextFile::kMaxName ? name.size() : TextFile::kMaxName;
    for (std::size_t i = 0; i < n; ++i) file.name[i] = name[i];
    file.name[n] = '\0';
    file.nameLength = static_cast<std::uint8_t>(n);
    file.open = false;
    file.buffered = 0;
    NoteClosed(file);
}

void CreateFile(TextFile& file) {
    if (PendingIoResult() != 0) return;
    if (file.open) CloseFile(file);
    const pc::DosResult r = Pc().dos.Create(std::string_view(file.name, file.nameLength));
    if (r.code != 0) {
        SetIoResult(r.code);
        return;
    }
    file.handle = r.value;
    file.open = true;
    file.buffered = 0;
    NoteOpen(file);
}

void WriteString(TextFile& file, std::string_view text) {
    for (const char c : text) {
        // Asked again for each byte because a Flush inside the loop can fail: if the first one
        // does in a 300-byte text on an empty buffer, the last 172 bytes are skipped.
        if (!ReadyForOutput(file)) return;
        file.buffer[file.buffered++] = static_cast<std::uint8_t>(c);
        if (file.buffered == TextFile::kBufferSize) Flush(file);
    }
}

void EndLine(TextFile& file) { WriteString(file, std::string_view("\r\n", 2)); }

void CloseFile(TextFile& file) {
    if (!ReadyForOutput(file)) return;
    // A failed flush does not stop the close, and its code outlasts one from Close, since
    // SetIoResult keeps the first.
    Flush(file);
    file.open = false;
    NoteClosed(file);
    const pc::DosResult r = Pc().dos.Close(file.handle);
    if (r.code != 0) SetIoResult(r.code);
}

void WriteOutOpenFiles() {
    // Between the program's waits, where the host's end arrives, a buffer holds whole lines
    // only: a form writes each line at once after its field. Nobody is left to hear of a
    // failure, so none is reported.
    pc::DosFiles& dos = Pc().dos;
    for (TextFile*& slot : openFiles) {
        if (!slot) continue;
        TextFile& file = *slot;
        slot = nullptr;
        if (file.buffered > 0) dos.Write(file.handle, file.buffer, static_cast<std::size_t>(file.buffered));
        file.buffered = 0;
        file.open = false;
        dos.Close(file.handle);
    }
}
