#include "posix/child_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "posix/hand_over_signals.h"
#include "posix/in_child.h"
#include "posix/pipe.h"
#include "posix/process.h"

namespace cemenu {
namespace {

using testing::as_job;
using testing::as_session_leader;
using testing::Body;
using testing::in_child;
using testing::in_orphaned_group;

// Runs `script` with sh as cemenu runs a viewer or printer, waits for it,
// and says how that went. The signals cemenu catches are blocked, as they
// are in cemenu outside its waits; once the wait is over they are let in,
// so one that was left pending ends the process.
std::string run_and_wait(const std::string& script, bool capture_output = false,
                         bool term_once_stopped = false,
                         WhenStopped when_stopped = WhenStopped::kStopToo) {
    sigset_t caught;
    sigemptyset(&caught);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU})
        sigaddset(&caught, sig);
    sigprocmask(SIG_BLOCK, &caught, nullptr);
    // The terminal's hand-over holds these for the whole command.
    std::optional<HandOverSignals> hand_over;
    hand_over.emplace();
    Pipe output;
    StartError error;
    const pid_t child = start_child({"/bin/sh", "-c", script},
                                    ChildIo{-1, capture_output ? output.write_end() : -1}, error);
    output.close_write();
    if (child < 0) return std::string("[not started: ") + std::strerror(error.error) + "]";
    if (term_once_stopped) {
        // The child has stopped and TERM has come, both before the wait.
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WNOWAIT);
        raise(SIGTERM);
    }
    const ChildEnd end =
        wait_for_child(child, capture_output ? output.read_end() : -1, -1, when_stopped);
    hand_over.reset();
    sigprocmask(SIG_UNBLOCK, &caught, nullptr);
    std::string report;
    if (end.ending_signal != 0) report += "ending " + std::to_string(end.ending_signal) + ", ";
    if (end.wait_error != 0) {
        report += std::string("wait error: ") + std::strerror(end.wait_error);
    } else {
        report += describe_status(end.status);
    }
    if (capture_output) {
        report += ", kept " + std::to_string(end.output.size()) + " bytes, first line '" +
                  end.output.substr(0, end.output.find('\n')) + "'";
    }
    return report;
}

struct Placement {
    const char* name;
    std::string (*run)(const Body&);
};
const Placement kUnderAShell{"under a job-control shell", as_job};
const Placement kSessionLeader{"leading its session", as_session_leader};
const Placement kOrphaned{"in an orphaned process group", in_orphaned_group};

struct Case {
    const char* what;
    Placement where;
    const char* script;
    bool capture_output;
    const char* expected;
    WhenStopped when_stopped = WhenStopped::kStopToo;
};

const Case kCases[] = {
    // A stopped child: cemenu stops with it only where a shell can go on.
    {"a stopped child", kUnderAShell, "kill -STOP $$; exit 4", false,
     "stopped; the shell continued it; status 4"},
    {"a stopped child", kSessionLeader, "kill -STOP $$; exit 4", false, "status 4"},
    {"a stopped child", kOrphaned, "kill -STOP $$; exit 4", false, "status 4"},
    // One that cemenu did not lend the terminal (the printer) is continued:
    // cemenu does not stop in its own modes.
    {"a stopped printer", kUnderAShell, "kill -STOP $$; exit 4", false, "status 4",
     WhenStopped::kContinueIt},
    // The keys that make signals on the handed-over terminal reach cemenu
    // too; they are the child's.
    {"Ctrl-C and Ctrl-\\", kUnderAShell, "kill -INT $PPID; kill -QUIT $PPID; exit 5", false,
     "status 5"},
    {"Ctrl-Z", kUnderAShell, "kill -TSTP $PPID; exit 6", false, "status 6"},
    // Stop signals sent with kill are the child's as well.
    {"TTIN and TTOU", kUnderAShell, "kill -TTIN $PPID; kill -TTOU $PPID; exit 8", false,
     "status 8"},
    // Ctrl-Z stops the child and is left pending for cemenu: one stop, so
    // one fg brings both back.
    {"Ctrl-Z that stops the child", kUnderAShell, "kill -TSTP $PPID; kill -STOP $$; exit 7", false,
     "stopped; the shell continued it; status 7"},
    // Told to end: the child is told, and killed if it does not listen.
    {"TERM", kUnderAShell, "kill -TERM $PPID; exec sleep 30", false,
     "ending 15, signal 15 (Terminated)"},
    {"HUP", kSessionLeader, "kill -HUP $PPID; exec sleep 30", false,
     "ending 1, signal 15 (Terminated)"},
    {"TERM, ignored by the child", kUnderAShell, "trap '' TERM; kill -TERM $PPID; exec sleep 30",
     false, "ending 15, signal 9 (Killed)"},
    {"TERM, then the child stops", kUnderAShell, "kill -TERM $PPID; kill -STOP $$; exit 0", false,
     "ending 15, signal 15 (Terminated)"},
    // Output: read while waiting, the first part kept.
    {"far more output than a pipe holds", kSessionLeader,
     "echo 'lp: printer on fire' >&2; head -c 200000 /dev/zero; exit 3", true,
     "status 3, kept 4096 bytes, first line 'lp: printer on fire'"},
};

TEST(WaitForChild, EachCaseEndsAsItShould) {
    for (const Case& c : kCases) {
        const std::string report = in_child([&] {
            return c.where.run(
                [&] { return run_and_wait(c.script, c.capture_output, false, c.when_stopped); });
        });
        EXPECT_EQ(report, c.expected) << c.what << ", " << c.where.name;
    }
}

// A child that will not end is killed after its grace: a second where the
// terminal it showed on has gone, three where cemenu was told to end.
TEST(WaitForChild, AViewerOnAHungUpTerminalGetsASecondAndOthersThree) {
    struct Grace {
        const char* what;
        const char* signal;
        WhenStopped when_stopped;
        double at_least_s;
        double under_s;
    };
    const Grace cases[] = {
        {"the viewer, hang-up", "HUP", WhenStopped::kStopToo, 0.9, 2.5},
        {"the viewer, TERM", "TERM", WhenStopped::kStopToo, 2.9, 10},
        {"the printer, hang-up", "HUP", WhenStopped::kContinueIt, 2.9, 10},
    };
    for (const Grace& g : cases) {
        const auto started = std::chrono::steady_clock::now();
        const std::string report = in_child([&] {
            return as_session_leader([&] {
                return run_and_wait(
                    std::string("trap '' TERM; kill -") + g.signal + " $PPID; exec sleep 30", false,
                    false, g.when_stopped);
            });
        });
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_NE(report.find("signal 9 (Killed)"), std::string::npos) << g.what << ": " << report;
        EXPECT_GE(took, g.at_least_s) << g.what;
        EXPECT_LT(took, g.under_s) << g.what;
    }
}

TEST(WaitForChild, AProcessLeftBehindDoesNotHoldTheWait) {
    // The printer ends; what it started keeps its output open.
    const std::string report = in_child([] {
        return as_session_leader([] {
            std::string waited = run_and_wait("echo queued; sleep 30 & exit 0", true);
            signal(SIGTERM, SIG_IGN);
            kill(0, SIGTERM);  // what it left behind, in this process group
            return waited;
        });
    });
    EXPECT_EQ(report, "status 0, kept 7 bytes, first line 'queued'");
}

TEST(WaitForChild, EndingNeverStops) {
    const std::string report = in_child(
        [] { return as_job([] { return run_and_wait("kill -STOP $$; exit 0", false, true); }); });
    EXPECT_EQ(report, "ending 15, signal 15 (Terminated)");
}

TEST(WaitForChild, TheCompanionIsReapedAsSoonAsItEnds) {
    const std::string report = in_child([] {
        HandOverSignals hand_over;
        const pid_t companion = fork();
        if (companion == 0) _exit(3);
        Pipe output;
        StartError error;
        // While the child runs, the companion that ended must not be left a zombie.
        // Its state letter while it is there ("Z" for a zombie), nothing once reaped.
        const std::string look = "sleep 1; cut -d' ' -f3 /proc/" + std::to_string(companion) +
                                 "/stat 2>/dev/null; exit 0";
        const pid_t child =
            start_child({"/bin/sh", "-c", look}, ChildIo{-1, output.write_end()}, error);
        output.close_write();
        const ChildEnd end = wait_for_child(child, output.read_end(), companion);
        std::string report = "state: '" + end.output + "'";
        if (end.companion_status && WIFEXITED(*end.companion_status)) {
            report += ", companion status " + std::to_string(WEXITSTATUS(*end.companion_status));
        }
        return report;
    });
    EXPECT_EQ(report, "state: '', companion status 3");
}

// A watch (the terminal while the printer runs) that asks for the end:
// the child's group is told to end, one deaf to that is killed; a watch
// that never asks changes nothing. The watch is called again by the time
// it gives, with nothing to read. Each script says when it is ready (its
// trap set) by making the file $1.
TEST(WaitForChild, AWatchThatAsksForTheEndEndsTheChildsGroup) {
    struct Case {
        const char* what;
        const char* script;
        int calls_before_asking;  // once ready; -1: never asks
        const char* report;
    };
    const Case cases[] = {
        {"at once", ": >\"$1\"; sleep 30 & wait", 0, "stopped, signal 15 (Terminated)"},
        {"after being called back twice", ": >\"$1\"; sleep 30 & wait", 2,
         "stopped, signal 15 (Terminated)"},
        {"deaf to SIGTERM, with a child of its own",
         "trap '' TERM; : >\"$1\"; sleep 30 & while :; do wait; done", 0,
         "stopped, signal 9 (Killed)"},
        {"never", ": >\"$1\"; sleep 0.2", -1, "status 0"},
    };
    for (const Case& k : cases) {
        const std::string report = in_child([&k] {
            HandOverSignals hand_over;
            const std::string ready = "/tmp/cemenu-watch-ready-" + std::to_string(getpid());
            unlink(ready.c_str());
            Pipe never_written;
            StartError error;
            ChildIo io{-1, -1};
            io.own_group = true;
            const pid_t child = start_child({"/bin/sh", "-c", k.script, "sh", ready}, io, error);
            int calls = 0;
            ChildWatch watch;
            watch.fd = never_written.read_end();
            watch.woken = [&] {
                if (k.calls_before_asking < 0 || access(ready.c_str(), F_OK) != 0) return false;
                return calls++ >= k.calls_before_asking;
            };
            watch.next_call = [] {
                return std::optional(ChildWatch::Clock::now() + std::chrono::milliseconds(20));
            };
            const ChildEnd end = wait_for_child(child, -1, -1, WhenStopped::kContinueIt, &watch);
            // Nothing of its group is left running.
            end_group(child, std::chrono::milliseconds(1000));
            unlink(ready.c_str());
            return std::string(end.stopped ? "stopped, " : "") + describe_status(end.status);
        });
        EXPECT_EQ(report, k.report) << k.what;
    }
}

TEST(WaitForChild, AChildThatIsNotThereIsAFailure) {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    const ChildEnd end = wait_for_child(pid);
    EXPECT_EQ(end.wait_error, ECHILD);
}

}  // namespace
}  // namespace cemenu
