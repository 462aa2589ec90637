#include "terminal/terminal_modes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace cemenu {
namespace {

// The crash reset holds whole sequences only, the most needed first, and
// goes out in the order a normal end sends them.
TEST(CrashReset, WholeSequencesByImportanceInTheOrderOfAnEnd) {
    Capabilities caps;
    caps.sgr0 = "\x1b[m";
    caps.cnorm = "\x1b[?25h";
    caps.rmkx = "\x1b[?1l\x1b>";
    caps.rmcup = "\x1b[?1049l";
    std::string long_sgr0;
    for (int i = 0; i < 200; ++i) long_sgr0 += "\x1b[m";  // 600 bytes
    struct Case {
        const char* what;
        std::string sgr0;
        std::size_t room;
        std::string expected;
    };
    const Case cases[] = {
        {"room for all", caps.sgr0, 1024, "\x1b[m\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l"},
        {"a long sgr0 that fits", long_sgr0, 1024, long_sgr0 + "\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l"},
        {"a long sgr0 that does not", long_sgr0, 256, "\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l"},
        {"room for the screen and the cursor", caps.sgr0, 14, "\x1b[?25h\x1b[?1049l"},
        {"room for the screen", caps.sgr0, 10, "\x1b[?1049l"},
        {"what is left is for the next that fits", caps.sgr0, 7, "\x1b[?25h"},
        {"no room", caps.sgr0, 2, ""},
    };
    for (const Case& c : cases) {
        caps.sgr0 = c.sgr0;
        const TerminalModes modes(-1, caps);
        EXPECT_EQ(modes.crash_reset(c.room), c.expected) << c.what;
    }
}

// Ending while another program holds the terminal: what it may have left
// (the line-drawing set in G0 among it) is undone with cemenu's own modes,
// where the entry's sgr0 would not.
TEST(GiveBack, AfterAnotherProgramItsCharacterSetGoesBackToText) {
    Capabilities caps;
    caps.sgr0 = "\x1b[m";
    caps.rmcup = "\x1b[?1049l";
    struct Case {
        const char* what;
        bool lent;
        bool reset_charset;
        bool expect_text_set;
    };
    const Case cases[] = {
        {"lent, sgr0 leaves G0", true, true, true},
        {"lent, sgr0 resets G0", true, false, false},
        {"cemenu held it last", false, true, false},
    };
    for (const Case& c : cases) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        caps.quirks.reset_charset = c.reset_charset;
        {
            TerminalModes modes(slave, caps);
            modes.take();
            if (c.lent) modes.lend();
            modes.give_back();
        }
        fcntl(master, F_SETFL, O_NONBLOCK);
        std::string written;
        char buffer[512];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) written.append(buffer, n);
        EXPECT_EQ(written.find("\x1b(B") != std::string::npos, c.expect_text_set)
            << c.what << ": " << written;
        EXPECT_NE(written.find("\x1b[?1049l"), std::string::npos) << c.what;
        close(slave);
        close(master);
    }
}

// The way out, and the hand-over to a viewer that does not clear: a clean
// screen (if asked for) in the terminal's own colours comes first, on the
// screen cemenu drew, then cemenu's modes go. cemenu sets no title: the one
// shown is saved for the other program, and comes back once cemenu is done
// (here, ending while the viewer still has the terminal).
TEST(GiveBack, ACleanScreenComesFirstAndTheTitleIsSavedForTheOtherProgram) {
    Capabilities caps;
    caps.sgr0 = "\x1b[m";
    caps.clear_all = "\x1b[H\x1b[2J";
    caps.cnorm = "\x1b[?25h";
    caps.rmcup = "\x1b[?1049l";
    caps.quirks.title_stack = true;
    const std::string modes_off = caps.sgr0 + caps.cnorm + caps.rmcup;
    const std::string cleared = caps.sgr0 + caps.clear_all + caps.cnorm + caps.rmcup;
    struct Case {
        const char* what;
        bool lend, clean_screen, finish;
        std::string written;  // after the take's own
    };
    const Case cases[] = {
        {"the quit where the screen comes back", false, false, true, modes_off},
        {"the quit where it does not", false, true, true, cleared},
        {"lent to a viewer that clears", true, false, false, modes_off + "\x1b[22;0t"},
        {"lent to a viewer that does not", true, true, false, cleared + "\x1b[22;0t"},
        {"the quit while the viewer has it", true, false, true,
         modes_off + "\x1b[22;0t" + modes_off + "\x1b[23;0t"},
    };
    for (const Case& k : cases) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        fcntl(master, F_SETFL, O_NONBLOCK);
        TerminalModes modes(slave, caps);
        ASSERT_TRUE(modes.take());
        modes.pending_output();  // as a frame would send it
        if (k.lend) modes.lend(k.clean_screen);
        if (k.finish) modes.finish(false, k.clean_screen);
        std::string written;
        char buffer[512];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) written.append(buffer, n);
        EXPECT_EQ(written, k.written) << k.what;
        close(slave);
        close(master);
    }
}

// Raw input is checked: a terminal that refuses it (gone, or not a
// terminal at all) is reported, with nothing queued to be drawn and the
// modes as found.
TEST(TakeModes, RawInputIsCheckedBeforeAnythingIsDrawn) {
    Capabilities caps;
    caps.smcup = "\x1b[?1049h";
    caps.rmcup = "\x1b[?1049l";
    struct Case {
        const char* what;
        bool hung_up;  // the terminal's other side is closed before the take
        bool taken;
    };
    const Case cases[] = {{"a terminal", false, true}, {"a terminal gone", true, false}};
    for (const Case& k : cases) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        struct termios found {};
        tcgetattr(slave, &found);
        TerminalModes modes(slave, caps);
        if (k.hung_up) close(master);
        EXPECT_EQ(modes.take(), k.taken) << k.what;
        if (k.taken) {
            struct termios now {};
            ASSERT_EQ(tcgetattr(slave, &now), 0);
            EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u) << k.what;
            EXPECT_EQ(modes.pending_output(), caps.smcup) << k.what;
            modes.finish();
            close(master);
        } else {
            EXPECT_EQ(modes.pending_output(), "") << k.what;
        }
        close(slave);
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        TerminalModes modes(fds[0], caps);
        EXPECT_FALSE(modes.take()) << "a pipe";
    }
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace cemenu
