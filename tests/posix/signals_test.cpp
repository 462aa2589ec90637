#include "posix/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "posix/in_child.h"

namespace cemenu {
namespace {

constexpr const char* kReset = "<reset>";

void echo_off() {
    struct termios modes {};
    tcgetattr(STDIN_FILENO, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

std::string how_it_ended(int status, int sig) {
    if (WIFSTOPPED(status)) return "stopped by signal " + std::to_string(WSTOPSIG(status));
    if (WIFSIGNALED(status) && WTERMSIG(status) == sig) return "ended by that signal";
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// Recurses until no stack is left (the limit is never reached).
[[gnu::noinline]] int overflow(int depth) {
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    if (depth == INT_MAX) return pad[0];
    return overflow(depth + 1) + pad[0];
}

// A stand-in for `sig`: a stack overflow, where nothing is left to run a
// handler on but a stack of its own.
constexpr int kStackOverflow = -1;

// When the signal comes: once every handler is in, or while the terminal
// is changed but the handlers other than the faults' are still held.
enum class Comes { kOnceAllAreIn, kWhileHeld };

// Starts as cemenu does, changes the terminal if it owns it, and takes `sig`.
[[noreturn]] void take(int sig, bool ignored_at_start, bool change_modes,
                       const std::string& reset = kReset, Comes comes = Comes::kOnceAllAreIn) {
    if (ignored_at_start) signal(sig, SIG_IGN);
    signals::install(STDOUT_FILENO);
    signals::set_crash_restore(reset);
    if (change_modes) echo_off();
    if (comes == Comes::kOnceAllAreIn) signals::install_held();
    if (sig == kStackOverflow) _exit(overflow(0));
    raise(sig);
    // The waits meanwhile (for a terminal to take the first bytes) hold it too.
    const struct timespec none {};
    for (const sigset_t* mask : {&signals::sleep_mask(), &signals::output_wait_mask()}) {
        ppoll(nullptr, 0, &none, mask);
    }
    signals::install_held();
    _exit(0);
}

// Runs a process as cemenu runs, leading a session on a pseudo-terminal of
// its own, with echo turned off after the handlers are in place, and raises
// `sig` in it; or, `in_background`, in a job of its own that another
// program has put in the background. Says how it ended, what it wrote to
// the terminal, and whether echo is on again.
std::string deadly_report(int sig, bool ignored_at_start, bool in_background,
                          const std::string& reset = kReset, Comes comes = Comes::kOnceAllAreIn) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "[no pty]";
    const std::string slave_name = ptsname(master);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return "[no pipe]";
    const pid_t leader = fork();
    if (leader == 0) {
        close(master);
        close(report[0]);
        setsid();
        const int slave = open(slave_name.c_str(), O_RDWR);  // the controlling terminal
        for (int fd : {0, 1, 2}) dup2(slave, fd);
        if (!in_background) take(sig, ignored_at_start, true, reset, comes);
        // The leader keeps the terminal, as a shell run from the viewer would.
        struct termios tostop {};
        tcgetattr(0, &tostop);
        tostop.c_lflag |= TOSTOP;
        tcsetattr(0, TCSANOW, &tostop);
        echo_off();
        const pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            take(sig, ignored_at_start, false, kReset, comes);
        }
        setpgid(job, job);
        int status = 0;
        waitpid(job, &status, WUNTRACED);
        if (WIFSTOPPED(status)) kill(job, SIGKILL);
        testing::write_all(report[1], how_it_ended(status, sig));
        _exit(0);
    }
    close(report[1]);
    const std::string written = testing::read_all(master, 10000);
    int status = 0;
    waitpid(leader, &status, 0);
    std::string ended = testing::read_all(report[0], 1000);
    close(report[0]);
    if (!in_background) ended = how_it_ended(status, sig == kStackOverflow ? SIGSEGV : sig);
    struct termios modes {};
    tcgetattr(master, &modes);
    close(master);
    return ended + "; wrote '" + written + "'; echo " + ((modes.c_lflag & ECHO) ? "on" : "off");
}

TEST(Signals, EverySignalThatWouldEndCemenuPutsTheTerminalBackFirst) {
    const int signals[] = {SIGPIPE,   SIGIO,       SIGPWR,   SIGUSR1,  SIGUSR2,
                           SIGALRM,   SIGVTALRM,   SIGPROF,  SIGXCPU,  SIGXFSZ,
                           SIGSEGV,   SIGABRT,     SIGRTMIN, SIGRTMAX, SIGRTMIN + 5,
#ifdef SIGSTKFLT
                           SIGSTKFLT,
#endif
                           SIGSYS,    SIGRTMAX - 1};
    for (int sig : signals) {
        EXPECT_EQ(deadly_report(sig, false, false),
                  "ended by that signal; wrote '<reset>'; echo on")
            << "signal " << sig;
    }
}

// Until the first bytes are out only the faults' handlers are in; any
// other deadly signal that comes meanwhile waits, and puts the terminal
// back as soon as its handler is in.
TEST(Signals, OneThatComesWhileTheHandlersAreHeldPutsTheTerminalBackOnceTheyAreIn) {
    for (int sig : {SIGPIPE, SIGUSR1, SIGALRM, SIGXFSZ, SIGRTMIN, SIGRTMAX, SIGSEGV, SIGABRT}) {
        EXPECT_EQ(deadly_report(sig, false, false, kReset, Comes::kWhileHeld),
                  "ended by that signal; wrote '<reset>'; echo on")
            << "signal " << sig;
    }
    EXPECT_EQ(deadly_report(kStackOverflow, false, false, kReset, Comes::kWhileHeld),
              "ended by that signal; wrote '<reset>'; echo on");
    for (int sig : {SIGUSR1, SIGRTMIN}) {
        EXPECT_EQ(deadly_report(sig, true, false, kReset, Comes::kWhileHeld),
                  "ended with status 0; wrote ''; echo off")
            << "ignored at the start, signal " << sig;
        EXPECT_EQ(deadly_report(sig, false, true, kReset, Comes::kWhileHeld),
                  "ended by that signal; wrote ''; echo off")
            << "in the background, signal " << sig;
    }
}

// A resize or a stop request that comes before the handlers are in waits
// for the first sleep, and is taken then: none is lost, none acted on in
// between. (A continue would drop a pending stop, as the system does.)
TEST(Signals, OneTakenBetweenFramesThatComesWhileHeldIsTakenAtTheFirstSleep) {
    const std::string report = testing::in_child(
        [] {
            signals::install(STDOUT_FILENO);
            std::string out;
            for (int sig : {SIGWINCH, SIGTTIN}) raise(sig);
            out += signals::event_waiting() ? "seen early; " : "";
            const struct timespec none {};
            ppoll(nullptr, 0, &none, &signals::output_wait_mask());
            out += signals::event_waiting() ? "let in by a write's wait; " : "";
            signals::install_held();
            ppoll(nullptr, 0, &none, &signals::sleep_mask());
            out += signals::take_resize() ? "resize" : "no resize";
            out += signals::take_stop_request() ? ", stop" : ", no stop";
            return out;
        },
        10000);
    EXPECT_EQ(report, "resize, stop");
}

TEST(Signals, AStackOverflowStillPutsTheTerminalBack) {
    EXPECT_EQ(deadly_report(kStackOverflow, false, false),
              "ended by that signal; wrote '<reset>'; echo on");
}

TEST(Signals, ACrashRestoreTooLongIsNotKeptRatherThanCut) {
    const std::string fits(signals::kCrashRestoreRoom, 'x');
    EXPECT_EQ(deadly_report(SIGUSR1, false, false, fits),
              "ended by that signal; wrote '" + fits + "'; echo on");
    EXPECT_EQ(deadly_report(SIGUSR1, false, false, fits + "y"),
              "ended by that signal; wrote ''; echo on");
}

TEST(Signals, OneIgnoredWhenCemenuStartedStaysIgnored) {
    for (int sig : {SIGPIPE, SIGUSR1, SIGRTMIN}) {
        EXPECT_EQ(deadly_report(sig, true, false), "ended with status 0; wrote ''; echo off")
            << "signal " << sig;
    }
}

TEST(Signals, InTheBackgroundTheTerminalIsLeftToItsOwnerAndCemenuStillEnds) {
    // Writing or setting modes there would stop cemenu (SIGTTOU) for good.
    for (int sig : {SIGUSR1, SIGPIPE, SIGSEGV}) {
        EXPECT_EQ(deadly_report(sig, false, true), "ended by that signal; wrote ''; echo off")
            << "signal " << sig;
    }
}

// A terminal that takes nothing (a stalled link, Ctrl-S), reached through
// a shared blocking description: the crash's reset is not written there
// in a way that could block, so the crash still ends the process.
TEST(Signals, ACrashOnATerminalThatTakesNothingStillEnds) {
    const std::string report = testing::in_child(
        [] {
            int master = -1, slave = -1;
            if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
                return std::string("[no pty]");
            const int flags = fcntl(slave, F_GETFL);
            fcntl(slave, F_SETFL, flags | O_NONBLOCK);
            const std::string chunk(4096, 'x');
            while (write(slave, chunk.data(), chunk.size()) > 0) {
            }
            fcntl(slave, F_SETFL, flags);  // full, and blocking again
            const pid_t crasher = fork();
            if (crasher == 0) {
                signals::install(slave);
                signals::set_crash_restore(kReset);
                signals::install_held();
                raise(SIGUSR1);
                _exit(0);
            }
            int status = 0;
            for (int waited = 0; waited < 3000; waited += 10) {
                if (waitpid(crasher, &status, WNOHANG) == crasher) {
                    const bool blocking = (fcntl(slave, F_GETFL) & O_NONBLOCK) == 0;
                    return how_it_ended(status, SIGUSR1) +
                           (blocking ? "" : "; the shared description left non-blocking");
                }
                usleep(10 * 1000);
            }
            kill(crasher, SIGKILL);
            waitpid(crasher, nullptr, 0);
            return std::string("held in the crash's write");
        },
        10000);
    EXPECT_EQ(report, "ended by that signal");
}

}  // namespace
}  // namespace cemenu
