#include <signal.h>

#include "e2e.h"
#include "harness/process_state.h"

namespace cemenu::e2e {
namespace {

using harness::gone;

// Starts the viewer for entry A; `mark` is where the output stood just before.
std::unique_ptr<pty::PtyTerminal> start_viewer(const CourseFolder& course, const char* mode,
                                               std::size_t& mark) {
    pty::Options o = cemenu_options(course.path());
    o.env["CEMENU_STANDIN_MODE"] = mode;
    auto t = start_at_menu(o);
    // Must be taken before the pick is sent: the menu is already on the screen, and only output
    // after this point can show that it came back.
    mark = t->output_size();
    t->send("a\r");
    return t;
}

TEST(ChildPrograms, TerminationWhileTheViewerRunsEndsBothAndRestoresTheTerminal) {
    for (int sig : {SIGTERM, SIGHUP}) {
        CourseFolder course;
        std::size_t mark = 0;
        auto t = start_viewer(course, "wait", mark);
        const pid_t viewer = standin_pid(course, *t);
        kill(t->pid(), sig);
        // A status of cemenu's own, 143 for SIGTERM and 129 for SIGHUP.
        EXPECT_EQ(exit_code(t->wait_exit()), 128 + sig);
        EXPECT_TRUE(t->wait_until([&] { return gone(viewer); }, 2000)) << "viewer left behind";
        EXPECT_FALSE(t->alternate_screen());
    }
}

TEST(ChildPrograms, CtrlCAndCtrlBackslashAtTheViewerDoNotEndCemenu) {
    CourseFolder course;
    std::size_t mark = 0;
    auto t = start_viewer(course, "slow", mark);
    standin_pid(course, *t);
    // Sent to cemenu alone, so the viewer is not hit and ends in its own time.
    kill(t->pid(), SIGINT);
    kill(t->pid(), SIGQUIT);
    ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); }))
        << t->screen_text() << "\nexit: " << exit_code(t->wait_exit(10));
    // -1 means that cemenu had not ended within the 50 ms.
    EXPECT_EQ(t->wait_exit(50), -1);
}

TEST(ChildPrograms, HangUpWhileTheViewerRunsLeavesNothingBehind) {
    CourseFolder course;
    std::size_t mark = 0;
    auto t = start_viewer(course, "wait", mark);
    const pid_t viewer = standin_pid(course, *t);
    t->hang_up();
    const int status = t->wait_exit(4000);
    // Ruled out first, as -1 is no exit status that could be decoded.
    ASSERT_NE(status, -1);
    EXPECT_EQ(exit_code(status), 128 + SIGHUP);
    EXPECT_TRUE(t->wait_until([&] { return gone(viewer); }, 2000)) << "viewer left behind";
}

TEST(ChildPrograms, WaitsForTheViewerEvenIfStartedWithChildSignalsIgnored) {
    // An ignored SIGCHLD is inherited through exec, and with it the kernel
    // reaps children itself: a wait would find none and return at once.
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.env["CEMENU_STANDIN_MODE"] = "slow";
    // The empty trap ignores the signal, which exec passes on; a trap with a command would be
    // reset to the default. exec also gives cemenu the shell's process, so no bash stands between
    // it and the terminal.
    o.argv = {"/bin/bash", "-c", std::string("trap '' CHLD; exec ") + CEMENU_BINARY};
    auto t = start_at_menu(o);
    const std::size_t mark = t->output_size();
    t->send("a\r");
    const pid_t viewer = standin_pid(course, *t);
    ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
    // Checked at once, without a wait: given time, the viewer would end by itself and hide a menu
    // that came back too early.
    EXPECT_TRUE(gone(viewer)) << "the menu came back while the viewer still ran";
}

TEST(ChildPrograms, KeysTypedForTheViewerAreNotSeenByTheMenu) {
    CourseFolder course;
    std::size_t mark = 0;
    auto t = start_viewer(course, "slow", mark);
    standin_pid(course, *t);
    t->send("d");  // the viewer does not read it
    ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
    // Gives a key that leaked through time to show before the checks, which would otherwise pass
    // too soon.
    t->settle(100);
    EXPECT_TRUE(menu_waiting(*t));
    EXPECT_EQ(t->text_at(20, 57, 1), " ");
}

TEST(ChildPrograms, AViewerThatBreaksTheTerminalModesCannotBreakCemenu) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.env["CEMENU_STANDIN_MODE"] = "break";
    pty::PtyTerminal t(o);
    // Two sets of modes are kept: these, from before cemenu changed anything, must be back after
    // it exits, and cemenu's own, read at the menu, must be back after the viewer.
    const struct termios before = t.initial_modes();
    ASSERT_TRUE(t.wait_until([&] { return title_shown(t); }));
    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); }));
    const struct termios cemenus_own = t.modes();
    const std::size_t mark = t.output_size();
    t.send("a\r");
    ASSERT_TRUE(t.wait_until([&] { return !course.read("standin.pid").empty(); }));
    ASSERT_TRUE(t.wait_until([&] { return main_screen_back(t, mark); })) << t.screen_text();
    EXPECT_TRUE(pty::same_modes(cemenus_own, t.modes()));
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_TRUE(t.alternate_screen());
    // Application cursor keys are on again: the cursor key is one key.
    t.send(kUp);
    ASSERT_TRUE(t.wait_until([&] { return t.bells() == 1; }));
    t.settle(60);
    EXPECT_TRUE(menu_waiting(t));
    // Searched from the mark, so that a sequence sent at the start does not count.
    EXPECT_NE(t.output().find("\x1b[?1h", mark), std::string::npos);  // application keys again
    t.send("q\r");
    EXPECT_EQ(exit_code(t.wait_exit()), 0);
    EXPECT_TRUE(pty::same_modes(before, t.modes()));
}

}  // namespace
}  // namespace cemenu::e2e
