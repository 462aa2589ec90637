/*
 * Runs the cemenu binary as a user would and checks its opening screen and its command line. The
 * title tests start it on a pseudo-terminal, wait for a screen state, and then read text, colours,
 * cursor and bells back from the emulated screen. The refusal and command-line tests go through a
 * shell, which adds the exit status to the text that is compared. For the command line, run_with
 * splits that text into an Outcome, so output, errors and status can be checked apart.
 */
#include <fcntl.h>

#include "e2e.h"
#include "harness/shell_command.h"

namespace cemenu::e2e {
namespace {

TEST(TitleOnATerminal, ShowsTheLayeredBorderInBrightWhiteOnBlue) {
    CourseFolder course;
    pty::PtyTerminal t(cemenu_options(course.path()));
    ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
    t.settle();

    // Arguments are row, column and width, counted from 1. Five frames share the top row 3, with
    // corners in columns 7 to 11; the sixth starts on row 4 in column 12 and the seventh on row 5
    // in column 13. So row 12 cuts seven left sides.
    EXPECT_EQ(t.text_at(3, 7, 6), "╔╔╔╔╔═");
    EXPECT_EQ(t.text_at(3, 68, 6), "═╗╗╗╗╗");
    EXPECT_EQ(t.text_at(4, 7, 7), "║║║║║╔═");
    EXPECT_EQ(t.text_at(5, 7, 8), "║║║║║║╔═");
    EXPECT_EQ(t.text_at(12, 7, 7), "║║║║║║║");
    EXPECT_EQ(t.text_at(22, 7, 8), "║║║║║║╚═");
    // Five corners and 17 line cells fill columns 7 to 28. The blank in column 29 already belongs
    // to the prompt, which ends with the blank in column 52 where the next check starts.
    EXPECT_EQ(t.text_at(24, 7, 23), "╚╚╚╚╚═════════════════ ");
    EXPECT_EQ(t.text_at(24, 52, 22), " ════════════════╝╝╝╝╝");
    EXPECT_EQ(t.text_at(11, 22, 37), "     CONTINUING EDUCATION COURSE     ");
    EXPECT_EQ(t.text_at(14, 22, 37), "  STATE REG. COURSE #4716-5-81-2293  ");
    EXPECT_EQ(t.text_at(17, 22, 37), "           1995 VERSION 3.0          ");

    struct Expect {
        int row, col;
        int fg, bg;
    };
    // The cells are picked at edges: on row 24, columns 29 and 52 are the black ends of the
    // prompt, while 28 and 53 just outside it must still be blue.
    const Expect cells[] = {
        {3, 7, 15, kBlue},
        {24, 73, 15, kBlue},
        {12, 13, 15, kBlue},
        {11, 22, 15, kBlue},
        {15, 58, 15, kBlue},
        {17, 22, 15, 0},
        {19, 58, 15, 0},
        {24, 29, 15, 0},
        {24, 52, 15, 0},
        {24, 28, 15, kBlue},
        {24, 53, 15, kBlue},
        // Never written: the console's blank, grey on black.
        {1, 1, 7, 0},
        {10, 30, 7, 0},
        {25, 80, 7, 0},
        {16, 40, 7, 0},
    };
    for (const Expect& e : cells) {
        const pty::CellView c = t.cell(e.row, e.col);
        EXPECT_EQ(c.foreground, e.fg) << "row " << e.row << " col " << e.col;
        EXPECT_EQ(c.background, e.bg) << "row " << e.row << " col " << e.col;
    }
    EXPECT_EQ(t.cursor_row(), 25);
    EXPECT_EQ(t.cursor_col(), 1);
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_TRUE(t.alternate_screen());
}

TEST(TitleOnATerminal, AnyKeyEndsTheWaitAndTheMenuDoesNotSeeIt) {
    // Several of these keys can arrive as more than one byte. The title must take such a key
    // whole, or its tail would reach the menu as further keys. Ctrl-C counts as a key here, not as
    // an interrupt.
    for (const std::string& key : {kUp, kF1, kEsc, kEnter, std::string("\x03")}) {
        CourseFolder course;
        pty::PtyTerminal t(cemenu_options(course.path()));
        ASSERT_TRUE(t.wait_until([&] { return title_shown(t); }));
        t.send(key);
        ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); })) << t.screen_text();
        // The menu is already up, so this pause gives a leftover byte time to show itself as a
        // bell or a changed menu before the checks.
        t.settle(80);
        EXPECT_EQ(t.bells(), 0) << "key of " << key.size() << " bytes";
        EXPECT_TRUE(menu_waiting(t));
    }
}

TEST(TitleOnATerminal, AKeyTypedBeforeTheTitleIsPaintedEndsTheWait) {
    CourseFolder course;
    pty::PtyTerminal t(cemenu_options(course.path()));
    // Sent without waiting for the screen, so the byte may be queued before cemenu has set up the
    // terminal. Discarding pending input at start would lose it, and the wait below would fail.
    t.send("x");
    ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); })) << t.screen_text();
}

TEST(TitleOnATerminal, RefusesWhatIsNotAUsableTerminalWithoutAnEscapeCode) {
    struct Case {
        const char* term;
        const char* message;
    };
    for (const Case& k : {Case{"dumb", "cemenu: this terminal cannot move its cursor (TERM=dumb)"},
                          Case{"", "cemenu: TERM is not set, so the terminal type is unknown"}}) {
        pty::Options o = cemenu_options();
        o.env["TERM"] = k.term;
        // The shell sends the error text to the terminal too and prints the status after it.
        // Comparing the complete output then also proves that no escape code was written. The
        // terminal turns each \n into \r\n.
        o.argv = {"/bin/sh", "-c", std::string(CEMENU_BINARY) + " 2>&1; echo \"exit=$?\""};
        pty::PtyTerminal t(o);
        t.wait_exit(5000);
        EXPECT_EQ(t.output(), std::string(k.message) + "\r\nexit=1\r\n") << k.term;
    }
    // Not on a terminal at all.
    const std::string command =
        std::string(CEMENU_BINARY) +
        " </dev/null 2>&1 >/tmp/cemenu-out-$$; "
        "echo \"exit=$?\"; wc -c </tmp/cemenu-out-$$; rm -f /tmp/cemenu-out-$$";
    // In the command, 2>&1 comes before the redirection to the file, so errors go to the pipe and
    // standard output alone goes to the file. The final 0 is that file's size: nothing was written
    // there.
    EXPECT_EQ(harness::run_shell(command).output,
              "cemenu: standard input and output must be a terminal\nexit=1\n0\n");
}

struct Outcome {
    std::string out, err;
    int status;
};

// The shell parses args, so a case can hold quotes, a command substitution or its own redirection
// of standard output. Errors go to a temporary file and are printed after the status, which keeps
// the two streams apart.
Outcome run_with(const std::string& args) {
    const std::string command = std::string(CEMENU_BINARY) + " " + args +
                                " </dev/null 2>/tmp/cemenu-err-$$; echo \"exit=$?\"; "
                                "cat /tmp/cemenu-err-$$; rm -f /tmp/cemenu-err-$$";
    const std::string all = harness::run_shell(command).output;
    // The first "exit=" is the divider, so the program's own output must not contain it. For
    // --version, the 13 bytes "cemenu 1.0.0\n" put it at 13 and its line end at 19; the status is
    // the one character at 18, and what follows 19 is the error text.
    const std::size_t at = all.find("exit=");
    Outcome run{all.substr(0, at), "", -1};
    const std::size_t eol = all.find('\n', at);
    run.status = std::atoi(all.substr(at + 5, eol - at - 5).c_str());
    run.err = all.substr(eol + 1);
    return run;
}

TEST(CommandLine, HelpAndVersionAnswerAndAnythingElseIsRefused) {
    const Outcome help = run_with("--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match at the start alone, so this pins the first line and leaves
    // the rest of the help text free to change.
    EXPECT_EQ(help.out.rfind("usage: cemenu [--help | --version | --check [FOLDER]]\n", 0), 0u)
        << help.out;
    EXPECT_EQ(help.err, "");
    const Outcome version = run_with("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "cemenu 1.0.0\n");
    // The refused word is named.
    struct Case {
        const char* args;
        const char* said;
    };
    for (const Case& c :
         {Case{"-x", "unknown option \"-x\""}, Case{"course", "unexpected argument \"course\""},
          Case{"--help extra", "unexpected argument \"extra\""},
          Case{"--check --version",
               "one option at a time: \"--check\" and \"--version\" were given"},
          Case{"--help --check", "one option at a time: \"--help\" and \"--check\" were given"},
          Case{"--check /srv/course extra", "unexpected argument \"extra\""},
          Case{"--check ''", "--check was given an empty FOLDER: name the course folder to check"},
          // A window title in the refused word stays on the line.
          Case{"\"$(printf 'x\\033]0;owned\\007')\"", "unexpected argument \"x^[]0;owned^G\""},
          Case{"--", "unknown option \"--\""}}) {
        const Outcome refused = run_with(c.args);
        EXPECT_EQ(refused.status, 2) << c.args;
        EXPECT_EQ(refused.out, "") << c.args;
        EXPECT_EQ(refused.err, std::string("cemenu: ") + c.said +
                                   "\nusage: cemenu [--help | --version | --check [FOLDER]]\n")
            << c.args;
    }
}

// Output that cannot be written is an error, as with the GNU tools: a full
// disk, a closed standard output.
TEST(CommandLine, AnAnswerThatCannotBeWrittenIsAnError) {
    struct Case {
        const char* args;
        const char* said;
    };
    // /dev/full fails writes with "No space left on device", and >&- starts cemenu with standard
    // output closed. The redirection covers cemenu alone, so the shell can still report the
    // status.
    for (const Case& c : {Case{"--help >/dev/full", "No space left on device"},
                          Case{"--version >/dev/full", "No space left on device"},
                          Case{"--check >/dev/full", "No space left on device"},
                          Case{"--check /nonexistent >/dev/full", "No space left on device"},
                          Case{"--version >&-", "Bad file descriptor"}}) {
        const Outcome run = run_with(c.args);
        // A failed write gives 1, which keeps it distinct from the 2 of a usage error.
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_EQ(run.err, std::string("cemenu: write error: ") + c.said + "\n") << c.args;
    }
    // A refused command line writes nothing there, and stays a usage error.
    const Outcome refused = run_with("-x >/dev/full");
    EXPECT_EQ(refused.status, 2);
}

}  // namespace
}  // namespace cemenu::e2e
