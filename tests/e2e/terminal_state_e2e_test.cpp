// The terminal's own state around the things that happen to a session:
// stops and continues from outside, a viewer that leaves modes on, an end
// that comes while another program holds the terminal.
#include <signal.h>

#include <fstream>
#include <thread>

#include "e2e.h"

namespace cemenu::e2e {
namespace {

bool raw_modes(const struct termios& modes) {
    return !(modes.c_lflag & (ICANON | ECHO | ISIG)) && !(modes.c_iflag & ICRNL);
}

char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

pid_t child_of(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                           "/children");
    pid_t child = 0;
    children >> child;
    return child;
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
    pty::Options o = cemenu_options(course.path());
    o.env["CEMENU_STANDIN_MODE"] = "modes";
    auto t = start_at_menu(o);
    const std::size_t mark = t->output_size();
    t->send("a\r");
    ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
    t->settle();
    EXPECT_EQ(t->mouse_mode(), 0);
    const std::string after = t->output().substr(t->output().rfind("viewer\a"));
    for (const char* off : {"\x1b[?2004l", "\x1b[?7h", "\x1b[23;0t\x1b[22;0t"}) {
        EXPECT_NE(after.find(off), std::string::npos) << testing::PrintToString(std::string(off));
    }
    t->send("q\r");
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
    EXPECT_TRUE(pty::same_modes(t->initial_modes(), t->modes()));
    EXPECT_FALSE(t->alternate_screen());
    // The title saved at the start is put back last.
    EXPECT_EQ(t->output().substr(t->output().size() - 7), "\x1b[23;0t");
}

// cemenu under a job-control shell, started from its prompt: what the
// tests need of the shell's session.
class UnderAShell {
public:
    explicit UnderAShell(const CourseFolder& course, const std::string& mode = "") {
        pty::Options o;
        o.argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
        o.folder = course.path();
        o.env["PS1"] = "shell$ ";
        o.env["PATH"] = std::string(CEMENU_STANDINS) + ":/usr/bin:/bin";
        o.env["CEMENU_STANDIN_LOG"] = course.log();
        o.env["CEMENU_STANDIN_MODE"] = mode;
        o.env["CEMENU_FOREGROUND_TAKER"] = CEMENU_FOREGROUND_TAKER;
        t = std::make_unique<pty::PtyTerminal>(o);
        EXPECT_TRUE(t->wait_until([&] { return prompts() == 1; })) << t->screen_text();
        t->send(std::string(CEMENU_BINARY) + "\r");
        EXPECT_TRUE(t->wait_until([&] { return title_shown(*t); })) << t->screen_text();
        t->send(" ");
        EXPECT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
        cemenu = child_of(t->pid());
    }
    // How often the shell has shown its prompt.
    std::size_t prompts() const {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = t->output().find("shell$ ", at)) != std::string::npos;
             ++at) {
            ++n;
        }
        return n;
    }
    std::unique_ptr<pty::PtyTerminal> t;
    pid_t cemenu = 0;
};

TEST(TerminalState, UnderAShellAStopHandsTheTerminalBackAndFgTakesItAgainWhole) {
    CourseFolder course;
    UnderAShell shell(course);
    pty::PtyTerminal& t = *shell.t;
    ASSERT_GT(shell.cemenu, 0);
    kill(shell.cemenu, SIGTSTP);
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
    ASSERT_TRUE(t.wait_until([&] { return !t.alternate_screen(); }));
    t.send("exit\r");
    EXPECT_EQ(exit_code(t.wait_exit()), 0);
}

// The end comes while a shell started from the viewer holds the terminal:
// cemenu must end without touching it, not be stopped trying.
TEST(TerminalState, AnEndWhileAnotherProgramHoldsTheTerminalNeverStopsCemenu) {
    CourseFolder course;
    UnderAShell shell(course, "holder");
    pty::PtyTerminal& t = *shell.t;
    t.send("a\r");
    ASSERT_TRUE(t.wait_until([&] { return !course.read("standin.shell").empty(); }));
    const pid_t holder = static_cast<pid_t>(std::atoi(course.read("standin.shell").c_str()));
    kill(shell.cemenu, SIGTERM);
    // The shell gets its prompt back once cemenu has ended, and says how.
    const bool ended = t.wait_until([&] { return shell.prompts() == 2; }, 6000);
    const char state = process_state(shell.cemenu);
    if (ended) t.send("echo status=$?\r");
    const bool reported =
        t.wait_until([&] { return t.output().find("status=143") != std::string::npos; }, 2000);
    kill(holder, SIGKILL);
    kill(shell.cemenu, SIGKILL);
    EXPECT_TRUE(ended) << "cemenu is in state " << state;
    EXPECT_TRUE(reported) << t.screen_text();
    t.send("exit\r");
    t.wait_exit();
}

}  // namespace
}  // namespace cemenu::e2e
