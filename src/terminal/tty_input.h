// The terminal's keyboard side: bytes from the terminal go to the key
// reader, and waiting for them sleeps until there is something to read.
// A hang-up shows as input that is always ready (end of file, EIO); it is
// reported as such, never taken for "no key yet", or waiting would spin.
#pragma once

#include <signal.h>

#include <optional>

#include "model/key_reader.h"

namespace cemenu {

class TtyInput {
public:
    explicit TtyInput(int fd) : fd_(fd) {}
    int fd() const { return fd_; }

    // Moves what the terminal has sent into `reader`, without waiting.
    // False once the terminal has hung up.
    bool read_into(KeyReader& reader);

    // Sleeps until input comes, a signal arrives (with `mask` in force
    // while asleep) or `deadline` passes. False once the terminal has hung
    // up.
    bool wait(std::optional<KeyReader::Clock::time_point> deadline, const sigset_t& mask);

    // Drops what was typed and not read (for another program, say).
    void drop_typed_ahead();

private:
    int fd_;
};

}  // namespace cemenu
