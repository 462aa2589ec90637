// The terminal's own state around the things that happen to a session:
// stops and continues from outside, a viewer that leaves modes on, an end
// that comes while another program holds the terminal.
#include <signal.h>

#include <fstream>
#include <thread>

#include "e2e.h"
#include "harness/process_state.h"

namespace cemenu::e2e {
namespace {

using harness::child_of;
using harness::process_state;

bool raw_modes(const struct termios& modes) {
    return !(modes.c_lflag & (ICANON | ECHO | ISIG)) && !(modes.c_iflag & ICRNL);
}

TEST(TerminalState, AfterAStopFromOutsideTheModesAndEveryCellComeBack) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    t->send("b");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "B"); }));
    kill(t->pid(), SIGSTOP);
    ASSERT_TRUE(t->wait_until([&] { return process_state(t->pid()) == 'T'; }));
    // Meanwhile the shell had the terminal: its own modes, its own screen.
    t->set_modes(t->initial_modes());
    t->scribble("\x1b[?1l\x1b[H\x1b[2J$ fg\r\n");
    kill(t->pid(), SIGCONT);
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "B") && raw_modes(t->modes()); }))
        << t->screen_text();
    EXPECT_EQ(t->text_at(2, 27, 30), "VEL-DOR CE  - 1995 Version 3.0");
    EXPECT_EQ(t->text_at(12, 20, 35), "F)   Schedule C - Business Income  ");
    t->send(kEsc);
    ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
    // Enter is 13 again, so a pick can be confirmed.
    t->send("q\r");
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
}

TEST(TerminalState, AStopAskedFromOutsideIsRefusedWhereNoShellCouldContinueIt) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));  // cemenu leads its session
    kill(t->pid(), SIGTSTP);
    t->settle(100);
    EXPECT_NE(process_state(t->pid()), 'T');
    t->send("q\r");
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
}

TEST(TerminalState, ModesAViewerLeftOnAreOffInTheMenuAndAfterTheEnd) {
    CourseFolder course;
    auto t = start_at_menu(with_mode(course, "modes"));
    const std::size_t mark = t->output_size();
    t->send("a\r");
    ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
    t->settle();
    EXPECT_EQ(t->mouse_mode(), 0);
    const std::string& all = t->output();
    const std::size_t viewer = all.rfind("viewer\a");
    const std::string after = all.substr(viewer);
    // The title the viewer found was saved as it got the terminal, and
    // comes back after it.
    EXPECT_NE(all.rfind("\x1b[?1049l\x1b[23;0;0t\x1b[22;0t", viewer), std::string::npos);
    for (const char* off : {"\x1b[?2004l", "\x1b[?7h", "\x1b[23;0t"}) {
        EXPECT_NE(after.find(off), std::string::npos) << testing::PrintToString(std::string(off));
    }
    t->send("q\r");
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
    EXPECT_TRUE(pty::same_modes(t->initial_modes(), t->modes()));
    EXPECT_FALSE(t->alternate_screen());
    // Every title saved was taken off again, and the screen's own last:
    // the terminal's stack is as cemenu found it.
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("\x1b[22;0t"), 1U);
    EXPECT_EQ(count("\x1b[23;0t"), 1U);
    EXPECT_EQ(all.substr(all.size() - 9), "\x1b[23;0;0t");
}

TEST(TerminalState, UnderAShellAStopHandsTheTerminalBackAndFgTakesItAgainWhole) {
    CourseFolder course;
    auto shell = start_under_a_shell(course);
    pty::PtyTerminal& t = *shell;
    const pid_t cemenu = child_of(t.pid());
    ASSERT_GT(cemenu, 0);
    kill(cemenu, SIGTSTP);
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Stopped") != std::string::npos; }))
        << t.screen_text();
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(t.cursor_visible());
    const std::size_t mark = t.output_size();
    t.send("fg\r");
    ASSERT_TRUE(t.wait_until([&] { return main_screen_back(t, mark); })) << t.screen_text();
    // The keypad's application keys are on again, as at the start.
    EXPECT_NE(t.output().find("\x1b[?1h\x1b=", mark), std::string::npos);
    EXPECT_TRUE(raw_modes(t.modes()));
    t.send("q\r");
    // Gone, not only out of the alternate screen: until cemenu has put the
    // shell's modes back, the shell's line would not end at the \r.
    ASSERT_TRUE(t.wait_until([&] { return harness::gone(cemenu); }));
    t.send("exit\r");
    EXPECT_EQ(exit_code(t.wait_exit()), 0);
}

// The end comes while a shell started from the viewer holds the terminal:
// cemenu must end without touching it, not be stopped trying.
TEST(TerminalState, AnEndWhileAnotherProgramHoldsTheTerminalNeverStopsCemenu) {
    CourseFolder course;
    auto shell = start_under_a_shell(course, "holder");
    pty::PtyTerminal& t = *shell;
    const pid_t cemenu = child_of(t.pid());
    t.send("a\r");
    ASSERT_TRUE(t.wait_until([&] { return !course.read("standin.shell").empty(); }));
    const pid_t holder = static_cast<pid_t>(std::atoi(course.read("standin.shell").c_str()));
    t.settle(100);
    const std::size_t mark = t.output_size();
    kill(cemenu, SIGTERM);
    const bool gone = t.wait_until([&] { return harness::gone(cemenu); }, 6000);
    // Nothing written, no mode changed: what the holder set is as it was.
    const struct termios modes = t.modes();
    EXPECT_EQ(modes.c_lflag & (ECHO | ICANON), 0u) << "the holder's modes were reset";
    t.pump(50);
    const std::string written = t.output().substr(mark);
    EXPECT_EQ(written.substr(0, written.find("shell$ ")).find('\x1b'), std::string::npos)
        << "written while another program held the terminal: " << testing::PrintToString(written);
    // The shell gets its prompt back once cemenu has ended, and says how.
    const bool ended = gone && t.wait_until([&] { return prompts(t) == 2; }, 6000);
    const char state = process_state(cemenu);
    if (ended) t.send("echo status=$?\r");
    const bool reported =
        t.wait_until([&] { return t.output().find("status=143") != std::string::npos; }, 2000);
    kill(holder, SIGKILL);
    kill(cemenu, SIGKILL);
    EXPECT_TRUE(ended) << "cemenu is in state " << state;
    EXPECT_TRUE(reported) << t.screen_text();
    t.send("exit\r");
    t.wait_exit();
}

}  // namespace
}  // namespace cemenu::e2e
