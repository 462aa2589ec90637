/*
 * Opens a separate description of the terminal and writes without blocking. write_all() tries the
 * write first, waits in ppoll for room on EAGAIN, and goes round again until the bytes are gone or
 * there is a reason to stop.
 */
#include "terminal/tty_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "posix/signal_actions.h"

namespace cemenu {

TtyOutput::TtyOutput(int fd) : fd_(fd) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) return;
    // O_NONBLOCK belongs to the open file description, so opening by name leaves the shared one
    // alone, which dup() would not.
    const int own = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return;
    fd_ = own;
    own_ = true;
}

TtyOutput::~TtyOutput() {
    if (own_) close(fd_);
}

Written write_all(int fd, std::string_view bytes, const WriteWait& wait) {
    // A shared description is non-blocking only for as long as this write
    // takes (a SIGKILL just then would leave it so).
    const int flags = fcntl(fd, F_GETFL);
    const bool toggle = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (toggle) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    Written result = Written::kAll;
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (!(n < 0 && errno == EAGAIN)) {
            result = Written::kGone;
            break;
        }
        // A signal taken before this wait would not end it.
        if (wait.interrupted != nullptr && wait.interrupted()) {
            result = Written::kInterrupted;
            break;
        }
        struct pollfd out {
            fd, POLLOUT, 0
        };
        struct timespec timeout {};
        // The limit starts anew on each wait, so it bounds silence and not the whole write: with a
        // patience of 100 ms, a terminal that takes some bytes every 90 ms does not count as
        // stalled.
        if (wait.patience) timeout = time_left(std::chrono::steady_clock::now() + *wait.patience);
        const int ready = ppoll(&out, 1, wait.patience ? &timeout : nullptr, wait.mask);
        if (ready == 0) {
            result = Written::kStalled;
            break;
        }
        if (ready < 0 && errno != EINTR) {
            result = Written::kGone;
            break;
        }
        if (ready < 0 && wait.interrupted != nullptr && wait.interrupted()) {
            result = Written::kInterrupted;
            break;
        }
        if (ready > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            result = Written::kGone;
            break;
        }
    }
    // The loop is left by break and not by return, so the flags are put back whatever the result.
    if (toggle) fcntl(fd, F_SETFL, flags);
    return result;
}

}  // namespace cemenu
