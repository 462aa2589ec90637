#include <signal.h>

#include <chrono>
#include <fstream>

#include "e2e.h"
#include "harness/process_state.h"

namespace cemenu::e2e {
namespace {

using Clock = pty::PtyTerminal::Clock;
using harness::gone;
using harness::parent_of;
using harness::process_state;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Run as the session leader of its terminal, as the harness runs it, cemenu
// has no job-control shell above it: as a tmux pane's command, over
// `ssh -t`, or as a forced command. Stopping itself there would be for good.
TEST(ChildrenWithoutAShell, AStoppedViewerIsContinuedAndCemenuNeverStops) {
    CourseFolder course;
    auto t = start_at_menu(with_mode(course, "stop"));
    const std::size_t mark = t->output_size();
    t->send("a\r");
    const pid_t viewer = standin_pid(course, *t);
    bool cemenu_stopped = false;
    ASSERT_TRUE(t->wait_until([&] {
        cemenu_stopped = cemenu_stopped || process_state(t->pid()) == 'T';
        return main_screen_back(*t, mark);
    })) << t->screen_text()
        << "\ncemenu: " << process_state(t->pid());
    EXPECT_FALSE(cemenu_stopped);
    EXPECT_TRUE(gone(viewer));
    t->send("q\r");
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
}

// Under the shell a stopped viewer stops the job: the shell takes the
// terminal back, and fg carries on.
TEST(ChildrenUnderAShell, AStoppedViewerStopsTheJobAndFgCarriesOn) {
    CourseFolder course;
    auto t = start_under_a_shell(course, "stop");
    const std::size_t before_viewer = t->output_size();
    t->send("a\r");
    const pid_t viewer = standin_pid(course, *t);
    const pid_t cemenu = parent_of(viewer);
    ASSERT_TRUE(t->wait_until([&] { return process_state(cemenu) == 'T'; }))
        << "cemenu did not stop with its viewer";
    ASSERT_TRUE(t->wait_until([&] {
        return t->output().find("shell$ ", before_viewer) != std::string::npos;
    })) << "the shell did not take the terminal back";
    const std::size_t mark = t->output_size();
    t->send("fg\r");
    ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
    EXPECT_TRUE(gone(viewer));
    t->send("q\r");
    ASSERT_TRUE(t->wait_until([&] { return gone(cemenu); }));
    t->send("exit\r");
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
}

TEST(ChildrenUnderAShell, TheViewerEndsWhenCemenuIsKilled) {
    // Left running, it would take the keys typed at the shell.
    CourseFolder course;
    auto t = start_under_a_shell(course, "wait");
    t->send("a\r");
    const pid_t viewer = standin_pid(course, *t);
    const pid_t cemenu = parent_of(viewer);
    ASSERT_FALSE(gone(viewer));
    kill(cemenu, SIGKILL);
    EXPECT_TRUE(t->wait_until([&] { return gone(cemenu) && gone(viewer); }, 2000))
        << "the viewer outlived cemenu";
    kill(viewer, SIGKILL);
}

TEST(ChildPrograms, APrinterThatWritesMoreThanAPipeHoldsDoesNotHang) {
    // 200,000 bytes on its output; a pipe holds 64 KiB.
    struct Case {
        const char* status;
        const char* expected;  // on row 2; empty: the menu is back
    };
    for (const Case& c : {Case{"0", ""}, Case{"3",
                                              "Cannot print TESTS.DOC: lp ended with status 3 "
                                              "(lp: Error - no default"}}) {
        CourseFolder course;
        pty::Options o = with_mode(course, "chatty");
        o.env["CEMENU_STANDIN_STATUS"] = c.status;
        auto t = start_at_menu(o);
        const std::size_t mark = t->output_size();
        const auto start = Clock::now();
        t->send("j\r");
        if (*c.expected == '\0') {
            ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); }))
                << t->screen_text();
        } else {
            ASSERT_TRUE(t->wait_until([&] {
                return t->row_text(2).find(c.expected) != std::string::npos;
            })) << t->screen_text();
        }
        RecordProperty(std::string("ms_status_") + c.status, std::to_string(ms_since(start)));
        EXPECT_TRUE(gone(standin_pid(course, *t)));
    }
}

TEST(ChildPrograms, AViewerThatIgnoresTerminationIsKilledAndCemenuEnds) {
    for (int sig : {SIGTERM, SIGHUP}) {
        CourseFolder course;
        auto t = start_at_menu(with_mode(course, "stubborn"));
        t->send("a\r");
        const pid_t viewer = standin_pid(course, *t);
        const auto start = Clock::now();
        kill(t->pid(), sig);
        EXPECT_EQ(exit_code(t->wait_exit(8000)), 128 + sig) << "signal " << sig;
        RecordProperty("ms_signal_" + std::to_string(sig), std::to_string(ms_since(start)));
        EXPECT_TRUE(t->wait_until([&] { return gone(viewer); }, 2000)) << "signal " << sig;
        EXPECT_FALSE(t->alternate_screen()) << "signal " << sig;
    }
}

// While the tests are printed cemenu keeps the terminal, so no key makes
// INT or QUIT: sent with kill they are for cemenu, and end the printer as
// TERM and HUP do, not once the printer has ended by itself (a printer
// that never does held cemenu for good).
TEST(ChildPrograms, EveryEndingSignalWhilePrintingEndsThePrinterAndCemenu) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        CourseFolder course;
        auto t = start_at_menu(with_mode(course, "hold"));
        const struct termios before = t->initial_modes();
        t->send("j\r");
        const pid_t printer = standin_pid(course, *t);
        kill(t->pid(), sig);
        // The stand-in holds for 30 s unless ended.
        EXPECT_EQ(exit_code(t->wait_exit(8000)), 128 + sig) << "signal " << sig;
        EXPECT_TRUE(gone(printer)) << "signal " << sig;
        EXPECT_TRUE(pty::same_modes(before, t->modes())) << "signal " << sig;
        EXPECT_FALSE(t->alternate_screen()) << "signal " << sig;
    }
}

TEST(Signals, EveryDeadlySignalPutsTheTerminalBackBeforeItEndsCemenu) {
    const int signals[] = {SIGPIPE,   SIGIO, SIGPWR, SIGUSR1, SIGALRM, SIGRTMIN, SIGRTMIN + 7,
#ifdef SIGSTKFLT
                           SIGSTKFLT,
#endif
                           SIGRTMAX};
    for (int sig : signals) {
        CourseFolder course;
        auto t = start_at_menu(cemenu_options(course.path()));
        const struct termios before = t->initial_modes();
        kill(t->pid(), sig);
        const int status = t->wait_exit();
        EXPECT_EQ(exit_code(status), 1000 + sig) << "signal " << sig;
        EXPECT_TRUE(pty::same_modes(before, t->modes())) << "signal " << sig;
        EXPECT_FALSE(t->alternate_screen()) << "signal " << sig;
        EXPECT_TRUE(t->cursor_visible()) << "signal " << sig;
    }
}

TEST(Signals, CtrlCAndCtrlBackslashWhileNoChildRunsDoNotEndCemenu) {
    // A large document is read while the terminal is already handed over,
    // and then there is no viewer: the keys' signals come while no child
    // runs, and no child ever does.
    CourseFolder course;
    {
        std::ofstream big(course.path() + "/TESTS.DOC", std::ios::binary);
        const std::string line(79, 'x');
        for (int i = 0; i < 800000; ++i) big << line << "\r\n";
    }
    pty::Options o = cemenu_options(course.path());
    o.env["PATH"] = course.path() + "/nowhere";
    auto t = start_at_menu(o);
    // The keys must land in a short window: five tries, so that cemenu
    // acting on them could not pass by luck.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::size_t mark = t->output_size();
        t->send("i\r");
        ASSERT_TRUE(t->wait_until(
            [&] { return t->output().find("\x1b[?1049l", mark) != std::string::npos; }));
        t->send("\x03\x1c");
        ASSERT_TRUE(t->wait_until([&] {
            return t->output().find("less is not installed", mark) != std::string::npos;
        })) << attempt
            << "\n"
            << t->screen_text() << "\nexit: " << exit_code(t->wait_exit(10));
        EXPECT_EQ(t->wait_exit(100), -1) << "cemenu ended, try " << attempt;
        t->send(" ");  // back to the menu
        ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
    }
}

}  // namespace
}  // namespace cemenu::e2e
