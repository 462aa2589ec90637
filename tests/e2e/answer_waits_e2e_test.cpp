// The waits for the terminal's answers and what may come during them:
// keys read with the answers, an ending signal, a stop, a document, a
// late answer that changes what the frames may use.
#include <signal.h>

#include <regex>
#include <string>

#include "e2e.h"
#include "harness/process_state.h"

namespace cemenu::e2e {
namespace {

bool question_seen(const pty::PtyTerminal& t) {
    return t.output().find("\x1b[6n") != std::string::npos;
}

TEST(AnswerWaits, KeysReadWithTheAnswersAreActedOnAtOnceInOrder) {
    struct Case {
        const char* typed;
        const char* letter;  // confirming it at the end; empty: the menu waits
    };
    const Case cases[] = {{" ", ""}, {" c", "C"}, {" q", "Q"}};
    for (const Case& k : cases) {
        CourseFolder course;
        pty::Options o = cemenu_options(course.path());
        o.typed_with_answers = k.typed;
        pty::PtyTerminal t(o);
        // No other key comes: what was read with the answers is all there is.
        const bool done = t.wait_until(
            [&] { return *k.letter == '\0' ? menu_waiting(t) : confirming(t, k.letter); });
        EXPECT_TRUE(done) << k.typed << "\n" << t.screen_text();
        EXPECT_EQ(t.bells(), 0) << k.typed;
        t.send(kEsc + "q\r");
        EXPECT_EQ(exit_code(t.wait_exit(5000)), 0) << k.typed;
    }
}

TEST(AnswerWaits, AnEndingSignalWhileTheAnswersAreDueEndsCemenuAtOnce) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        CourseFolder course;
        pty::Options o = cemenu_options(course.path());
        o.answer_delay_ms = -1;  // due for the whole second
        pty::PtyTerminal t(o);
        ASSERT_TRUE(t.wait_until([&] { return question_seen(t); })) << sig;
        kill(t.pid(), sig);
        // Without a key: the signal must not wait for input.
        EXPECT_EQ(exit_code(t.wait_exit(3000)), 128 + sig) << "signal " << sig;
        EXPECT_FALSE(t.alternate_screen()) << "signal " << sig;
        EXPECT_TRUE(pty::same_modes(t.initial_modes(), t.modes())) << "signal " << sig;
    }
}

// A document asked for before the answer came: the answer is waited for
// (it would reach the viewer as keys), and an ending signal meanwhile ends
// the wait and cemenu, with no viewer started.
TEST(AnswerWaits, ADocumentWaitsForALateAnswerAndAnEndingSignalEndsThatWait) {
    {
        CourseFolder course;
        pty::Options o = with_mode(course, "typed");
        o.answer_delay_ms = 500;
        pty::PtyTerminal t(o);
        ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
        t.send(" a\r");
        ASSERT_TRUE(t.wait_until([&] { return !course.read("standin.pid").empty(); }, 5000));
        ASSERT_FALSE(t.answers().empty()) << "the viewer started before the answer came";
        ASSERT_TRUE(t.wait_until([&] { return main_screen_back(t, 0); }, 5000));
        EXPECT_EQ(course.read("standin.typed"), "") << "the answer reached the viewer";
        t.send("q\r");
        EXPECT_EQ(exit_code(t.wait_exit(5000)), 0);
    }
    {
        CourseFolder course;
        pty::Options o = cemenu_options(course.path());
        o.answer_delay_ms = -1;
        pty::PtyTerminal t(o);
        ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
        t.send(" ");
        ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); }));
        t.send("a");
        ASSERT_TRUE(t.wait_until([&] { return confirming(t, "A"); }));
        t.send("\r");
        t.pump(20);
        kill(t.pid(), SIGTERM);
        EXPECT_EQ(exit_code(t.wait_exit(5000)), 128 + SIGTERM);
        EXPECT_EQ(course.read("standin.args"), "") << "a viewer started after the signal";
    }
}

// Stopped from outside while the answer is on its way: the answer comes
// to cemenu, not to the shell's prompt.
TEST(AnswerWaits, AStopWaitsForTheAnswerOnItsWayBeforeTheShellHasTheTerminal) {
    for (int sig : {SIGTSTP, SIGTTIN}) {
        CourseFolder course;
        pty::Options o = with_mode(course, "");
        o.argv = {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"};
        o.env["PS1"] = "shell$ ";
        o.answer_delay_ms = 600;
        pty::PtyTerminal t(o);
        ASSERT_TRUE(t.wait_until([&] { return prompts(t) == 1; })) << t.screen_text();
        t.send(std::string(CEMENU_BINARY) + "\r");
        ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
        const pid_t cemenu = harness::child_of(t.pid());
        ASSERT_GT(cemenu, 0);
        ASSERT_TRUE(t.answers().empty()) << "the answer came before the stop";
        kill(cemenu, sig);
        ASSERT_TRUE(t.wait_until([&] { return prompts(t) == 2; })) << t.screen_text();
        const std::size_t at_prompt = t.output_size();
        ASSERT_TRUE(t.wait_until([&] { return !t.answers().empty(); }));
        t.settle(200);
        t.send("fg\r");
        ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
        // The shell read only "fg": nothing of the answer was typed there.
        const std::string at_shell = t.output().substr(at_prompt);
        EXPECT_EQ(at_shell.find("not found"), std::string::npos) << "signal " << sig;
        EXPECT_EQ(at_shell.find("[>"), std::string::npos) << "signal " << sig;
        t.send(" ");
        ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); })) << t.screen_text();
        t.send("q\r");
        ASSERT_TRUE(t.wait_until([&] { return harness::gone(cemenu); }));
        t.send("exit\r");
        EXPECT_EQ(exit_code(t.wait_exit()), 0);
    }
}

// The SGR in force where the frames after `from` clear the screen or erase
// part of a row: each as the parameters of the last SGR before it.
std::vector<std::string> colours_of_erases(const std::string& output, std::size_t from) {
    static const std::regex kPiece("\x1b\\[([0-9;]*)m|\x1b\\[[0-9]*[JKX]");
    std::vector<std::string> erases;
    std::string sgr = "?";
    const std::string rest = output.substr(from);
    for (std::sregex_iterator it(rest.begin(), rest.end(), kPiece), end; it != end; ++it) {
        const std::string piece = it->str();
        if (piece.back() == 'm') {
            sgr = (*it)[1].str();
        } else {
            erases.push_back(sgr);
        }
    }
    return erases;
}

// An entry that says bce, and the answer that tells it is GNU screen
// (which erases in the default colours) only after the title: the title
// is painted again at once, and from then on nothing is erased in a
// colour of cemenu's. Where the entry's bce is trusted, the same main
// screen erases in blue.
TEST(AnswerWaits, ALateAnswerFromGnuScreenPaintsTheTitleAgainWithoutColouredErases) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.answer_delay_ms = 400;
    o.secondary_attributes = "\x1b[>83;40800;0c";
    pty::PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
    ASSERT_TRUE(t.answers().empty());
    const std::size_t title_mark = t.output_size();
    ASSERT_TRUE(t.wait_until([&] { return t.answers().find('R') != std::string::npos; }));
    t.settle(100);
    EXPECT_NE(t.output().find("CONTINUING EDUCATION COURSE", title_mark), std::string::npos)
        << "the title painted again";
    for (const std::string& sgr : colours_of_erases(t.output(), title_mark)) {
        EXPECT_TRUE(sgr.empty() || sgr == "0") << "the title erased in ESC [" << sgr << "m";
    }
    EXPECT_TRUE(title_shown(t)) << t.screen_text();
    const std::size_t mark = t.output_size();
    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] { return main_screen_whole(t); })) << t.screen_text();
    t.settle(100);
    const std::vector<std::string> erases = colours_of_erases(t.output(), mark);
    for (const std::string& sgr : erases) {
        EXPECT_TRUE(sgr.empty() || sgr == "0") << "an erase in ESC [" << sgr << "m";
    }
    t.send("q\r");
    EXPECT_EQ(exit_code(t.wait_exit(5000)), 0);
}

// An entry without a title stack, and tmux's answer (which keeps one)
// only after the first frame: the title is saved once the answer is in,
// and put back at the end.
// cemenu sets no title of its own: the one shown is saved as another
// program gets the terminal and taken off as cemenu takes it back. That
// tmux keeps a stack of titles is known only from its answer, which may
// come late; it is heeded all the same.
TEST(AnswerWaits, ALateAnswerFromTmuxStillTurnsTheTitleStackOn) {
    CourseFolder course;
    pty::Options o = with_mode(course, "modes");  // the viewer sets a title
    o.env["TERM"] = "screen-256color";
    o.answer_delay_ms = 400;
    o.secondary_attributes = "\x1b[>84;0;0c";
    pty::PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
    ASSERT_TRUE(t.answers().empty());
    ASSERT_TRUE(t.wait_until([&] { return t.answers().find('R') != std::string::npos; }));
    t.settle(100);
    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); })) << t.screen_text();
    const std::size_t mark = t.output_size();
    t.send("a\r");
    ASSERT_TRUE(t.wait_until([&] { return main_screen_back(t, mark); })) << t.screen_text();
    const std::string& out = t.output();
    const std::size_t viewer = out.find("viewer", mark);
    ASSERT_NE(viewer, std::string::npos);
    const std::size_t saved = out.find("\x1b[22;0t", mark);
    const std::size_t back = out.find("\x1b[23;0t", viewer);
    EXPECT_LT(saved, viewer) << "saved as the viewer got the terminal";
    EXPECT_NE(back, std::string::npos) << "the viewer's title taken off";
    EXPECT_EQ(out.find("\x1b[22;0t"), saved) << "saved only then";
    t.send("q\r");
    EXPECT_EQ(exit_code(t.wait_exit(5000)), 0);
    EXPECT_EQ(t.output().find("\x1b[23;0t", back + 1), std::string::npos) << "nothing left saved";
}

}  // namespace
}  // namespace cemenu::e2e
