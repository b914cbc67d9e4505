// zyphgen-answer-view [FILE...]: shows answer files (standard input when none is named, or
// for "-") as code page 437 text, for reading callers' answers safely on any UTF-8
// terminal. Each file is read and shown a piece at a time, so its size does not matter;
// with several, each is headed by its name. A file that cannot be read is said on standard
// error and the rest are still shown; the status is then 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "AnswerView.h"

namespace {

constexpr const char* kUsage =
    "Usage: zyphgen-answer-view [FILE...]\n"
    "Show zyphgen's answer files as the DOS screen showed them: every byte its code page 437\n"
    "character, so nothing a caller typed is run by the terminal. With no FILE, or when FILE\n"
    "is -, standard input is read. With several files, each is headed by its name.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "\n"
    "Exit status: 0 when every file was shown, 1 when one could not be read (it is named on\n"
    "standard error; the others are still shown), 2 for an unknown option.\n";

bool outputFailed = false;

void Write(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (fd == 1) outputFailed = true;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Complain(std::string_view name, int error) {
    Write(2, "zyphgen-answer-view: " + tools::ShownName(name) + ": " + std::strerror(error) + "\n");
}

// The text of what `fd` holds, out as it is read; false with errno set when a read fails.
bool Show(int fd) {
    static std::vector<char> buffer(64 * 1024);
    tools::AnswerText text;
    std::string out;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            text.Finish(out);
            Write(1, out);
            errno = error;
            return false;
        }
        if (n == 0) break;
        out.clear();
        text.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), out);
        Write(1, out);
        if (outputFailed) return true;  // nobody reads: the status says so at the end
    }
    out.clear();
    text.Finish(out);
    Write(1, out);
    return true;
}

// Opens `name` to be read as a stream: a folder is refused here rather than by the first
// read. A FIFO named on purpose is read as it comes.
int OpenToRead(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> names;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            Write(1, kUsage);
            return outputFailed ? 1 : 0;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            Write(2, "zyphgen-answer-view: unknown option " + tools::ShownName(arg) +
                         "\nTry 'zyphgen-answer-view --help' for more information.\n");
            return 2;
        } else {
            names.emplace_back(arg);
        }
    }
    if (names.empty()) names.emplace_back("-");

    int status = 0;
    bool first = true;
    for (const std::string& name : names) {
        const bool standardInput = name == "-";
        const int fd = standardInput ? 0 : OpenToRead(name);
        if (fd < 0) {
            Complain(name, errno);
            status = 1;
            continue;
        }
        if (names.size() > 1) {
            Write(1, std::string(first ? "" : "\n") + "==> " +
                         (standardInput ? std::string("standard input") : tools::ShownName(name)) + " <==\n");
        }
        first = false;
        if (!Show(fd)) {
            Complain(name, errno);
            status = 1;
        }
        if (!standardInput) ::close(fd);
        if (outputFailed) break;
    }
    return outputFailed ? 1 : status;
}
