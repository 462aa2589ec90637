#include <signal.h>

#include "e2e.h"

namespace cemenu::e2e {
namespace {

TEST(Faults, SignalsFromOutsideEndCleanlyWith128PlusTheSignal) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        for (bool at_title : {true, false}) {
            CourseFolder course;
            auto t = std::make_unique<pty::PtyTerminal>(cemenu_options(course.path()));
            const struct termios before = t->modes();
            ASSERT_TRUE(t->wait_until([&] { return title_shown(*t); }));
            if (!at_title) {
                t->send(" d");
                ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "D"); }));
            }
            kill(t->pid(), sig);
            EXPECT_EQ(exit_code(t->wait_exit()), 128 + sig) << "signal " << sig;
            EXPECT_TRUE(pty::same_modes(before, t->modes())) << "signal " << sig;
            EXPECT_FALSE(t->alternate_screen()) << "signal " << sig;
            EXPECT_TRUE(t->cursor_visible()) << "signal " << sig;
        }
    }
}

TEST(Faults, HangUpEndsTheProgramPromptly) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    const auto start = pty::PtyTerminal::Clock::now();
    t->hang_up();
    const int status = t->wait_exit(2000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        pty::PtyTerminal::Clock::now() - start)
                        .count();
    ASSERT_NE(status, -1) << "still running after the hang-up";
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(exit_code(status), 128 + SIGHUP);
}

}  // namespace
}  // namespace cemenu::e2e
