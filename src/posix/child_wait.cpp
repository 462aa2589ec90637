#include "posix/child_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "posix/job_control.h"
#include "posix/process.h"
#include "posix/signal_actions.h"
#include "posix/signals.h"

namespace cemenu {
namespace {

using Clock = std::chrono::steady_clock;

// How long a child that was told to end gets before it is killed.
constexpr auto kGrace = std::chrono::seconds(3);
// ...when the user asked for it to end: they wait for the menu.
constexpr auto kStopGrace = std::chrono::seconds(1);
// ...when the terminal it shows on has gone: nobody sees it finish, and a
// viewer caught in its own handler by the hang-up would hold the session.
constexpr auto kHungUpGrace = std::chrono::seconds(1);

void on_child(int) {}

// The signals that end cemenu while a child runs. A child that has the
// terminal gets the keys' signals (Ctrl-C, Ctrl-\) itself, and cemenu
// ignores those meanwhile; one that has not (the printer: cemenu keeps the
// terminal, its keys make no signals) gets none, so INT and QUIT can only
// be meant for cemenu.
using signals::kEnding;
constexpr std::size_t kEndingWithTheKeys = signals::kEndingNotFromTheKeys;  // the child has them
constexpr std::size_t kEndingWithoutTheKeys = kEnding.size();

// While waiting: SIGCHLD and the ending signals come in only inside ppoll,
// through handlers that just note them, so none can slip in between a
// check and the sleep.
class WaitingSignals {
public:
    WaitingSignals(std::size_t ending_count, bool with_resize) : ending_count_(ending_count) {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGCHLD);
        for (std::size_t i = 0; i < ending_count_; ++i) sigaddset(&blocked, kEnding[i]);
        sigprocmask(SIG_BLOCK, &blocked, &old_mask_);
        sleep_mask_ = old_mask_;
        sigdelset(&sleep_mask_, SIGCHLD);
        // A handler, not the default: SIGCHLD's default is to be discarded,
        // and then it would not wake ppoll.
        set_action(SIGCHLD, on_child, &old_chld_);
        for (std::size_t i = 0; i < ending_count_; ++i) {
            signals::catch_ending(kEnding[i], &old_ending_[i]);
            sigdelset(&sleep_mask_, kEnding[i]);
        }
        // cemenu's own handler notes a resize for the caller's watch.
        if (with_resize) sigdelset(&sleep_mask_, SIGWINCH);
    }
    ~WaitingSignals() {
        // Handlers first, while the signals are still blocked: one that
        // comes now stays pending for cemenu's own handler.
        sigaction(SIGCHLD, &old_chld_, nullptr);
        for (std::size_t i = 0; i < ending_count_; ++i) {
            sigaction(kEnding[i], &old_ending_[i], nullptr);
        }
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    WaitingSignals(const WaitingSignals&) = delete;
    WaitingSignals& operator=(const WaitingSignals&) = delete;

    // Sleeps until a signal above comes, `fd` or `watched` (each if >= 0)
    // can be read, or `until` (if set) has passed. False when `watched`
    // has hung up: it would never stop being ready.
    bool sleep(int fd, int watched, std::optional<Clock::time_point> until) const {
        struct pollfd p[2] = {{fd, POLLIN, 0}, {watched, POLLIN, 0}};
        struct timespec timeout {};
        if (until) timeout = time_left(*until);
        // A negative descriptor is left out by poll.
        const int ready = ppoll(p, 2, until ? &timeout : nullptr, &sleep_mask_);
        if (ready <= 0) return true;
        return !(p[1].revents & (POLLERR | POLLNVAL)) &&
               !((p[1].revents & POLLHUP) && !(p[1].revents & POLLIN));
    }
    // The ending signal that came, 0 if none: one cemenu's own handler
    // took before the wait began (while the terminal was being handed
    // over) counts the same. One still pending (it came since the last
    // sleep) is taken too: a child that stops meanwhile must not make
    // cemenu stop when it is about to end.
    int ending() const {
        if (signals::exit_signal() == 0) {
            sigset_t ending;
            sigemptyset(&ending);
            for (std::size_t i = 0; i < ending_count_; ++i) sigaddset(&ending, kEnding[i]);
            if (const int sig = take_pending(ending); sig != 0) signals::note(sig);
        }
        return signals::exit_signal();
    }

private:
    std::size_t ending_count_;
    sigset_t old_mask_{}, sleep_mask_{};
    struct sigaction old_chld_ {
    }, old_ending_[kEnding.size()]{};
};

// Reads what a child writes, keeping the first part; the rest is read only
// so that the child never waits for room in the pipe.
class OutputReader {
public:
    explicit OutputReader(int fd, std::string& kept) : fd_(fd), kept_(kept) {
        // A pipe that cannot be made non-blocking is not read: a read could
        // hold the wait for as long as a process left behind keeps it open.
        const int flags = fd_ >= 0 ? fcntl(fd_, F_GETFL) : -1;
        if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) fd_ = -1;
    }
    int fd() const { return fd_; }
    // Reads what is there now, at most `max_reads` times: a child that
    // never stops writing must not keep the wait from its other work.
    void read_available(int max_reads = 16) {
        char buffer[16384];
        for (int reads = 0; fd_ >= 0 && reads != max_reads; ++reads) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                const std::size_t room = kKeptOutput - std::min(kKeptOutput, kept_.size());
                kept_.append(buffer, std::min(room, static_cast<std::size_t>(n)));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            fd_ = -1;  // the end, or it cannot be read: stop watching it
        }
    }

private:
    int fd_;
    std::string& kept_;
};

// The earlier of two times, either of which may be missing.
std::optional<Clock::time_point> earlier(std::optional<Clock::time_point> a,
                                         std::optional<Clock::time_point> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

}  // namespace

ChildEnd wait_for_child(pid_t child, int output_fd, pid_t companion, WhenStopped when_stopped,
                        const ChildWatch* watch) {
    WaitingSignals waiting(
        when_stopped == WhenStopped::kContinueIt ? kEndingWithoutTheKeys : kEndingWithTheKeys,
        watch != nullptr);
    ChildEnd end;
    OutputReader output(output_fd, end.output);
    std::optional<Clock::time_point> kill_at;
    bool killed = false;
    int watched = watch != nullptr ? watch->fd : -1;
    for (;;) {
        output.read_available();
        const int sig = waiting.ending();
        if (sig != 0 && end.ending_signal == 0) {
            end.ending_signal = sig;
            signal_child(child, SIGTERM);
            signal_child(child, SIGCONT);
            const bool shown_on_a_gone_terminal =
                sig == SIGHUP && when_stopped == WhenStopped::kStopToo;
            kill_at = Clock::now() + (shown_on_a_gone_terminal ? kHungUpGrace : kGrace);
        }
        // The user asked for the child to end (Esc while printing).
        const bool stop = watch != nullptr && watch->woken && watch->woken();
        if (stop && !end.stopped && end.ending_signal == 0) {
            end.stopped = true;
            signal_child(child, SIGTERM);
            signal_child(child, SIGCONT);
            kill_at = Clock::now() + kStopGrace;
        }
        if (kill_at && !killed && Clock::now() >= *kill_at) {
            signal_child(child, SIGKILL);
            killed = true;
        }
        int status = 0;
        // The companion is reaped as soon as it ends: no zombie of it stays
        // while the child runs.
        if (companion > 0 && !end.companion_status &&
            wait_pid(companion, &status, WNOHANG) == companion) {
            end.companion_status = status;
        }
        const pid_t r = wait_pid(child, &status, WUNTRACED | WNOHANG);
        if (r == child && WIFSTOPPED(status)) {
            // Once cemenu is ending it never stops: the child is ended.
            if (end.ending_signal == 0 && when_stopped == WhenStopped::kStopToo) stop_as_a_job();
            kill(child, SIGCONT);
            continue;
        }
        if (r == child) {
            // What it wrote just before it ended; a process it left behind
            // may keep writing, so this is not read to the end.
            output.read_available(8);
            end.status = status;
            return end;
        }
        if (r < 0) {
            end.wait_error = errno;  // not (or no longer) our child
            return end;
        }
        std::optional<Clock::time_point> until = killed ? std::nullopt : kill_at;
        if (watch != nullptr && watch->next_call) until = earlier(until, watch->next_call());
        if (!waiting.sleep(output.fd(), watched, until)) watched = -1;
    }
}

}  // namespace cemenu
