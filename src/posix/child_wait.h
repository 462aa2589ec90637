// Waiting for a program cemenu started, and for the feeder that gives it a
// document.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace cemenu {

// How much of a child's output is kept for the message about it.
inline constexpr std::size_t kKeptOutput = 4096;

struct ChildEnd {
    int status = 0;                       // as waitpid gives it
    int ending_signal = 0;                // a signal that came to end cemenu meanwhile, else 0
    int wait_error = 0;                   // the errno when there was no child to wait for, else 0
    std::string output;                   // the first kKeptOutput bytes it wrote to `output_fd`
    std::optional<int> companion_status;  // the companion's wait status, once reaped
};

// What wait_for_child does when the child stops (see there).
enum class WhenStopped { kStopToo, kContinueIt };

// Waits for `child`, reading what it writes to `output_fd` (the read end of
// its output pipe, -1 for none) meanwhile, so that a child with much to
// say never blocks on a full pipe. `companion` (the feeder; -1 for none) is
// reaped as soon as it ends. A child lent the terminal runs while the
// caller holds the terminal's hand-over signals (HandOverSignals).
//
// When the child stops: if a job-control shell is above cemenu, cemenu stops
// too, so the shell takes the terminal back, and once continued it
// continues the child. Where nobody could ever continue cemenu (it leads its
// session, or its process group is orphaned), the child is continued at
// once instead. A child that does not have the terminal (the printer:
// cemenu keeps it) never stops cemenu: with `kContinueIt` it is continued
// at once, since stopping cemenu would leave the shell a terminal in
// cemenu's modes.
//
// TERM or HUP for cemenu (and, for a child that does not have the
// terminal, INT or QUIT: no key made them) is passed to the child (its
// process group, where it leads one) as SIGTERM (and SIGCONT, so that a
// stopped child sees it); a child still there after a grace time is killed. The signal is reported
// once the child has ended: the caller then ends too.
ChildEnd wait_for_child(pid_t child, int output_fd = -1, pid_t companion = -1,
                        WhenStopped when_stopped = WhenStopped::kStopToo);

}  // namespace cemenu
