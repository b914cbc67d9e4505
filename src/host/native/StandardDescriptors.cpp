#include "host/native/StandardDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host {

StandardDescriptors MakeStandardDescriptorsSane() {
    StandardDescriptors found;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 0) found.inputWasClosed = true;
        // The lowest free descriptor is this one, since those below it are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return found;
}

}  // namespace host
