// DOS file handles (interrupt 21h: 3Ch create, 3Dh open, 40h write, 3Eh close) over the
// host's files. Handles 0-4 are the standard devices; files get 5 and up, 20 at most per
// process, as under DOS's default FILES limit for one program.
//
// Results carry the code the runtime reports: the DOS error (3 path not found, 4 too many
// open files, 5 access denied), 101 when the disk takes fewer bytes than asked, and 150 plus
// the critical-error code (150 write-protected, 152 drive not ready, 162 general failure)
// where DOS would have asked Abort, Retry, Fail.
//
// DOS's read-only attribute is the owner's write permission: a regular file its owner may
// not write is read-only, whoever runs the program (root too), and is never truncated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class Platform;

struct DosResult {
    std::uint16_t code = 0;   // 0 on success
    std::uint16_t value = 0;  // the handle made, or the bytes written
};

class DosFiles {
public:
    static constexpr int kMaxHandles = 20;
    static constexpr int kFirstFileHandle = 5;

    explicit DosFiles(Platform& platform);
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // The folder DOS's current directory stands for (a descriptor the caller keeps open).
    void SetCurrentDirectory(int directoryFd) { directoryFd_ = directoryFd; }

    // `name` is CP437 bytes. Creates or truncates, normal attributes, open for writing. A
    // read-only file, and one that another run has open for writing, is refused with 5 and
    // left as it was; the file made is held against other runs until it is closed.
    DosResult Create(std::string_view name);
    // Opens an existing regular file for reading, found as in FindHostPath; anything else
    // of that name (a folder, a FIFO, a device) is refused with 5.
    DosResult Open(std::string_view name);
    DosResult Read(std::uint16_t handle, std::uint8_t* data, std::size_t count);
    DosResult Write(std::uint16_t handle, const std::uint8_t* data, std::size_t count);
    DosResult Close(std::uint16_t handle);
    void CloseAll();

    // The host path under which a DOS name is found: its bytes as they are, else their UTF-8
    // form. Empty when neither exists. For readers that open files themselves.
    std::string FindHostPath(std::string_view name) const;

    // The code a host errno stands for.
    static std::uint16_t CodeForErrno(int error);

private:
    int FreeHandle() const;
    int OpenHost(const std::string& path, int flags) const;
    bool Retry() const;
    Platform& platform_;
    int directoryFd_;
    std::array<int, kMaxHandles> hostFds_{};
};

// CP437 bytes to UTF-8, for host names.
std::string Cp437NameToUtf8(std::string_view name);

}  // namespace pc
