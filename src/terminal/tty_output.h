// The terminal's output side. cemenu writes through a description of the
// terminal of its own, opened non-blocking: a terminal that takes nothing
// (a stalled SSH client, a frozen pane, Ctrl-S) never holds cemenu in a
// write, so a signal that ends it is always acted on. The shell's
// description, shared through standard output, stays as it was.
#pragma once

#include <signal.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace cemenu {

class TtyOutput {
public:
    // Opens cemenu's own description of the terminal on `fd`; where it
    // cannot (no name for it), `fd` itself is used, made non-blocking only
    // for each write.
    explicit TtyOutput(int fd);
    ~TtyOutput();
    TtyOutput(const TtyOutput&) = delete;
    TtyOutput& operator=(const TtyOutput&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
    bool own_ = false;
};

enum class Written { kAll, kGone, kStalled, kInterrupted };

struct WriteWait {
    // Give up once the terminal has taken nothing for this long.
    std::optional<std::chrono::milliseconds> patience;
    // The signal mask while waiting for room (null: the current one), and
    // what says a signal that came meanwhile ends the wait.
    const sigset_t* mask = nullptr;
    bool (*interrupted)() = nullptr;
};

// Writes all of `bytes`, in one write when the terminal takes them; never
// blocks in a write, only in a wait for room that `wait` bounds.
Written write_all(int fd, std::string_view bytes, const WriteWait& wait = {});

}  // namespace cemenu
