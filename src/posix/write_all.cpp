#include "posix/write_all.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "posix/signal_actions.h"

namespace cemenu {
namespace {

Written gone(int* error, int why) {
    if (error != nullptr) *error = why;
    return Written::kGone;
}

Written write_nonblocking(int fd, std::string_view bytes, const WriteWait& wait, int* error) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (!(n < 0 && errno == EAGAIN)) return gone(error, n < 0 ? errno : EIO);
        // A signal taken before this wait would not end it.
        if (wait.interrupted != nullptr && wait.interrupted()) return Written::kInterrupted;
        struct pollfd out {
            fd, POLLOUT, 0
        };
        struct timespec timeout {};
        if (wait.patience) timeout = time_left(std::chrono::steady_clock::now() + *wait.patience);
        const int ready = ppoll(&out, 1, wait.patience ? &timeout : nullptr, wait.mask);
        if (ready == 0) return Written::kStalled;
        if (ready < 0 && errno != EINTR) return gone(error, errno);
        if (ready < 0 && wait.interrupted != nullptr && wait.interrupted()) {
            return Written::kInterrupted;
        }
        // POLLERR on a pipe is its reader gone.
        if (ready > 0 && (out.revents & POLLERR) != 0) return gone(error, EPIPE);
        if (ready > 0 && (out.revents & (POLLHUP | POLLNVAL)) != 0) return gone(error, EIO);
    }
    return Written::kAll;
}

}  // namespace

Written write_all(int fd, std::string_view bytes, const WriteWait& wait, int* error) {
    if (wait.nonblocking) return write_nonblocking(fd, bytes, wait, error);
    // A shared description is non-blocking only for as long as this write
    // takes (a SIGKILL just then would leave it so).
    const int flags = fcntl(fd, F_GETFL);
    const bool toggle = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (toggle) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const Written result = write_nonblocking(fd, bytes, wait, error);
    if (toggle) fcntl(fd, F_SETFL, flags);
    return result;
}

}  // namespace cemenu
