// The terminal's keyboard side: bytes from the terminal become keys, and
// waiting for them sleeps until there is something to read.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "posix/signals.h"
#include "terminal/terminal.h"

namespace cemenu {

// The terminal went away: end as a hang-up signal would.
void Terminal::hang_up() {
    throw ProgramExit{128 + SIGHUP};
}

// After a hang-up the input reads as ready forever (end of file, or EIO):
// that is the end, not "no key yet", or the wait would spin.
void Terminal::read_input() {
    struct pollfd input {
        STDIN_FILENO, POLLIN, 0
    };
    if (poll(&input, 1, 0) <= 0) return;
    if (input.revents & (POLLERR | POLLNVAL)) hang_up();
    if (!(input.revents & POLLIN)) {
        if (input.revents & POLLHUP) hang_up();
        return;
    }
    char bytes[4096];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n == 0) hang_up();  // end of file: the terminal is gone
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) return;
        hang_up();  // EIO after a hang-up
    }
    if (!painter_.window_too_small()) {
        reader_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    }
}

std::string Terminal::POLLKEY() {
    handle_events();
    // Input is read only when no whole key waits, so a paste of any size
    // waits in the terminal's own buffer rather than in ours.
    std::optional<std::string> key = reader_.take();
    if (!key) {
        read_input();
        key = reader_.take();
    }
    // While the window is too small for the screen, keys are not acted on.
    if (painter_.window_too_small()) {
        reader_.clear();
        pending_since_.reset();
        return {};
    }
    if (key) {
        pending_since_.reset();
        return *key;
    }
    if (!reader_.incomplete()) return {};
    const auto now = Clock::now();
    if (!pending_since_) pending_since_ = now;
    if (now - *pending_since_ >= escape_delay_) {
        pending_since_.reset();
        return reader_.take(true).value_or(std::string{});
    }
    return {};
}

void Terminal::AWAITKEY() {
    flush();
    // Sleep until input, a signal, or the end of the escape delay when the
    // start of an escape sequence is waiting. No other timer: waiting costs
    // nothing.
    struct timespec timeout {};
    struct timespec* limit = nullptr;
    if (reader_.incomplete() && pending_since_) {
        const auto left = *pending_since_ + escape_delay_ - Clock::now();
        const auto ns = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
        timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
        timeout.tv_nsec = static_cast<long>(ns % 1000000000);
        limit = &timeout;
    }
    struct pollfd input {
        STDIN_FILENO, POLLIN, 0
    };
    const int ready = ppoll(&input, 1, limit, &signals::sleep_mask());
    if (ready > 0 && (input.revents & (POLLERR | POLLNVAL))) hang_up();
    if (ready > 0 && (input.revents & POLLHUP) && !(input.revents & POLLIN)) hang_up();
}

}  // namespace cemenu
