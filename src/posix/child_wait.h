// Waiting for a program cemenu started, and for the feeder that gives it a
// document.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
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
    bool stopped = false;                 // the watch asked for the child to be ended
};

// What a wait for a child that does not have the terminal watches besides:
// the terminal, for a key that stops the child and a window that changed
// size, which the caller redraws.
struct ChildWatch {
    using Clock = std::chrono::steady_clock;
    int fd = -1;  // the terminal's input
    // Called when `fd` may be read, the window may have changed size, or
    // the time `next_call` gave has come. True: end the child (its group,
    // where it leads one): SIGTERM, SIGKILL after a second.
    std::function<bool()> woken;
    // When `woken` must be called at the latest (a lone Esc is known only
    // after a delay); nothing: only when something happens.
    std::function<std::optional<Clock::time_point>()> next_call;
    // Shows `words` in place of the line the screen shows meanwhile; for
    // the caller of the wait, once `woken` asked for the end.
    std::function<void(const std::string& words)> tell;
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
//
// With `watch`, SIGWINCH comes in too while waiting (its handler notes it
// for the caller), and `watch.woken` is called after every wake-up.
ChildEnd wait_for_child(pid_t child, int output_fd = -1, pid_t companion = -1,
                        WhenStopped when_stopped = WhenStopped::kStopToo,
                        const ChildWatch* watch = nullptr);

}  // namespace cemenu
