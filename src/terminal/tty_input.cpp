#include "terminal/tty_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "posix/signal_actions.h"
#include "terminal/own_description.h"

namespace cemenu {
namespace {

bool hung_up(short revents) {
    if (revents & (POLLERR | POLLNVAL)) return true;
    // POLLHUP with POLLIN still set means bytes are left to read, so they are drained before the
    // hang-up is reported.
    return (revents & POLLHUP) && !(revents & POLLIN);
}

}  // namespace

TtyInput::TtyInput(int fd, int shared) : fd_(fd) {
    const int own = shared >= 0 && same_file(fd, shared)
                        ? fcntl(shared, F_DUPFD_CLOEXEC, 0)
                        : open_own_description(fd, O_RDONLY | O_NONBLOCK);
    if (own < 0) return;
    fd_ = own;
    own_ = true;
}

TtyInput::~TtyInput() {
    if (own_) close(fd_);
}

bool TtyInput::read_into(KeyReader& reader) {
    if (!readable_) return true;
    readable_ = false;
    if (!own_) {
        // The shared description blocks: it is read only while it has
        // something.
        struct pollfd input {
            fd_, POLLIN, 0
        };
        if (poll(&input, 1, 0) <= 0) return true;
        if (hung_up(input.revents)) return false;
        if (!(input.revents & POLLIN)) return true;
    }
    char bytes[4096];
    const ssize_t n = read(fd_, bytes, sizeof bytes);
    if (n == 0) return false;                             // end of file: the terminal is gone
    if (n < 0) return errno == EINTR || errno == EAGAIN;  // else EIO after a hang-up
    reader.feed(std::string_view(bytes, static_cast<std::size_t>(n)), KeyReader::Clock::now());
    return true;
}

bool TtyInput::wait(std::optional<KeyReader::Clock::time_point> deadline, const sigset_t& mask) {
    struct timespec timeout {};
    if (deadline) timeout = time_left(*deadline);
    struct pollfd input {
        fd_, POLLIN, 0
    };
    const int ready = ppoll(&input, 1, deadline ? &timeout : nullptr, &mask);
    if (ready > 0 && hung_up(input.revents)) return false;
    // A hang-up with input still to read is read first: the read says so.
    if (ready > 0) readable_ = true;
    return true;
}

void TtyInput::drop_typed_ahead() {
    tcflush(fd_, TCIFLUSH);
    readable_ = false;
}

}  // namespace cemenu
