// Writing all of a buffer to a descriptor that another side may be slow to
// read (the terminal, a pipe to the viewer), the one way cemenu does it.
#pragma once

#include <signal.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace cemenu {

enum class Written { kAll, kGone, kStalled, kInterrupted };

struct WriteWait {
    // Give up once the other side has taken nothing for this long.
    std::optional<std::chrono::milliseconds> patience;
    // The signal mask while waiting for room (null: the current one), and
    // what says a signal that came meanwhile ends the wait.
    const sigset_t* mask = nullptr;
    bool (*interrupted)() = nullptr;
    // The description is known to be non-blocking (cemenu opened it so):
    // its flags are neither asked nor changed.
    bool nonblocking = false;
};

// Writes all of `bytes`, in one write when the other side takes them;
// never blocks in a write, only in a wait for room that `wait` bounds. A
// shared blocking description is made non-blocking for as long as the
// call takes. With kGone, `error` (if given) says why (EPIPE: the reader
// went away).
Written write_all(int fd, std::string_view bytes, const WriteWait& wait = {}, int* error = nullptr);

}  // namespace cemenu
