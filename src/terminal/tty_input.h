// The terminal's keyboard side: bytes from the terminal go to the key
// reader, and waiting for them sleeps until there is something to read.
// A hang-up shows as input that is always ready (end of file, EIO); it is
// reported as such, never taken for "no key yet", or waiting would spin.
//
// Input is read only once the wait has seen it: a key costs the wait and
// one read, never a poll to ask again. Reading goes through a description
// of the terminal of cemenu's own, opened non-blocking, so a read can never
// hold cemenu even where what the wait saw is gone (a flush, another
// reader); the shell's, shared through standard input, stays blocking.
#pragma once

#include <signal.h>

#include <optional>

#include "model/key_reader.h"

namespace cemenu {

class TtyInput {
public:
    // Opens cemenu's own description of the terminal on `fd`; where it
    // cannot (no name for it), `fd` itself is used, asked before each read.
    // `shared`, when it is a readable non-blocking description of cemenu's
    // own of the same terminal (the output's), is used instead of opening
    // another.
    explicit TtyInput(int fd, int shared = -1);
    ~TtyInput();
    TtyInput(const TtyInput&) = delete;
    TtyInput& operator=(const TtyInput&) = delete;

    // Moves what the terminal has sent into `reader`, without waiting:
    // what the last wait saw, nothing if it saw nothing. False once the
    // terminal has hung up.
    bool read_into(KeyReader& reader);

    // As read_into, for input another wait saw (the wait for the printer,
    // which watches the terminal too).
    bool read_now(KeyReader& reader) {
        readable_ = true;
        return read_into(reader);
    }

    // Sleeps until input comes, a signal arrives (with `mask` in force
    // while asleep) or `deadline` passes. False once the terminal has hung
    // up.
    bool wait(std::optional<KeyReader::Clock::time_point> deadline, const sigset_t& mask);

    // Drops what was typed and not read (for another program, say).
    void drop_typed_ahead();

    int fd() const { return fd_; }

private:
    int fd_;
    bool own_ = false;
    bool readable_ = false;  // the last wait saw input not read since
};

}  // namespace cemenu
