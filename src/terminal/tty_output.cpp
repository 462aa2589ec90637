#include "terminal/tty_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace cemenu {

bool write_all(int fd, std::string_view bytes, std::optional<std::chrono::milliseconds> patience) {
    // The descriptor is shared with the shell that started cemenu: it is
    // made non-blocking only for as long as this write takes (a SIGKILL
    // just then would leave it so; only the writes of an ending use this).
    const int flags = patience ? fcntl(fd, F_GETFL) : -1;
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool ok = true;
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            struct pollfd out {
                fd, POLLOUT, 0
            };
            const int timeout = patience ? static_cast<int>(patience->count()) : -1;
            if (poll(&out, 1, timeout) == 0) {
                ok = false;
                break;
            }
        } else if (!(n < 0 && errno == EINTR)) {
            ok = false;
            break;
        }
    }
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
    return ok;
}

}  // namespace cemenu
