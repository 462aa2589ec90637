#include "terminal/tty_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace cemenu {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            struct pollfd out {
                fd, POLLOUT, 0
            };
            poll(&out, 1, -1);
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

}  // namespace cemenu
