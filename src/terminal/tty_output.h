// The terminal's output side. cemenu writes through a description of the
// terminal of its own, opened non-blocking: a terminal that takes nothing
// (a stalled SSH client, a frozen pane, Ctrl-S) never holds cemenu in a
// write, so a signal that ends it is always acted on. The shell's
// description, shared through standard output, stays as it was.
#pragma once

#include "posix/write_all.h"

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
    // Its own description where it can be read too, for the input to
    // share; -1 if none.
    int readable_fd() const { return readable_ ? fd_ : -1; }
    // How a write to it waits: its own description is non-blocking, its
    // flags known.
    WriteWait write_wait() const {
        WriteWait wait;
        wait.nonblocking = own_;
        return wait;
    }

private:
    int fd_;
    bool own_ = false;
    bool readable_ = false;
};

}  // namespace cemenu
