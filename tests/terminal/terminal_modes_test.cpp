#include "terminal/terminal_modes.h"

#include <gtest/gtest.h>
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

}  // namespace
}  // namespace cemenu
