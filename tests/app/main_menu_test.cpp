#include "app/main_menu.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/recording_console.h"
#include "support/screen_picture.h"

namespace cemenu {
namespace {

using test::RecordingConsole;

void run_to_end(RecordingConsole& c) {
    try {
        run_program(c);
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
        return;
    }
}

TEST(MainScreen, PaintsBarsClockTextsNoticeAndMenuCellByCell) {
    RecordingConsole c;
    c.set_clock("12/22/2026", "09:30:00");
    c.push_keys({" ", "q", "\r"});
    run_to_end(c);
    ASSERT_EQ(c.seen.size(), 3u);
    const Screen& s = c.seen[1];  // the main screen as the first letter is pressed

    std::vector<std::string> rows(25);
    rows[1] = " 09:30:00" + std::string(17, ' ') + "VEL-DOR CE  - 1995 Version 3.0" +
              std::string(13, ' ') + "12/22/2026";
    rows[22] = std::string(22, ' ') + "ONLY TAKE 1 OF THE 3 TESTS TO PASS!";
    for (int row : {1, 2, 23}) {
        std::string expected = rows[static_cast<std::size_t>(row - 1)];
        expected.resize(80, ' ');
        EXPECT_EQ(s.row_text(row), expected) << "row " << row;
    }
    // The menu stands on rows 3-21 and the message row 22 is empty white.
    EXPECT_EQ(s.text_at(3, 17, 3), "╔══");
    EXPECT_EQ(s.text_at(7, 20, 28), "A)   Tax Course Instructions");
    EXPECT_EQ(s.row_text(22), std::string(80, ' '));

    test::ColourPicture backgrounds('7');
    test::ColourPicture foregrounds('0');
    for (int row : {1, 2, 23}) {
        backgrounds.paint(row, 1, 80, '1');
        foregrounds.paint(row, 1, 80, 'f');
    }
    EXPECT_EQ(s.backgrounds(), backgrounds.text());
    EXPECT_EQ(s.foregrounds(), foregrounds.text());
    EXPECT_EQ(s.row(), 20);
    EXPECT_EQ(s.col(), 57);
    EXPECT_TRUE(s.cursor_visible());
}

// The entries as the menu shows them and the command line each runs,
// written out: swapping two documents in the program's table fails here.
TEST(MainScreen, EachLetterShowsItsEntryAndRunsItsCommandLine) {
    struct Case {
        char letter;
        const char* entry;  // as shown from column 20 of its row
        const char* command;
    };
    const Case cases[] = {
        {'A', "A)   Tax Course Instructions", "BROWSE INSTRUCT.DOC"},
        {'B', "B)   New Tax Laws - Federal", "BROWSE NEWFED.DOC"},
        {'C', "C)   New Tax Laws - State", "BROWSE NEWSTATE.DOC"},
        {'D', "D)   Schedule A - Itemized Deductions", "BROWSE SCHED_A.DOC"},
        {'E', "E)   Schedule B - Interest & Dividends", "BROWSE SCHED_B.DOC"},
        {'F', "F)   Schedule C - Business Income", "BROWSE SCHED_C.DOC"},
        {'G', "G)   Schedule D - Capital Gains & Losses", "BROWSE SCHED_D.DOC"},
        {'H', "H)   Schedule 4562 - Depreciation", "BROWSE 4562.DOC"},
        {'I', "I)   View Tests", "BROWSE TESTS.DOC"},
        {'J', "J)   Print Tests", "TYPE TESTS.DOC >PRN"},
    };
    int row = 7;
    for (const Case& k : cases) {
        for (char letter : {k.letter, static_cast<char>(k.letter + 32)}) {
            RecordingConsole c;
            c.push_keys({"x", std::string(1, letter), "\r", "q", "\r"});
            run_to_end(c);
            ASSERT_EQ(c.seen.size(), 5u) << letter;
            const std::string entry = k.entry;
            EXPECT_EQ(c.seen[1].text_at(row, 20, static_cast<int>(entry.size()) + 1), entry + " ")
                << letter;
            ASSERT_EQ(c.commands(), std::vector<std::string>{k.command}) << letter;
        }
        ++row;
    }
    RecordingConsole c;
    c.push_keys({"x", "q", "\r"});
    run_to_end(c);
    EXPECT_EQ(c.seen[1].text_at(17, 20, 16), "Q)   Quit to DOS");
    EXPECT_TRUE(c.commands().empty());
}

TEST(MainScreen, AFailedCommandShowsWhatFailedAndAKeyBringsTheMainScreenBack) {
    RecordingConsole c;
    c.fail_commands_with("Cannot show SCHED_A.DOC: less is not installed (not found on PATH)");
    c.push_keys({"x", "d", "\r", "z", "q", "\r"});
    run_to_end(c);
    ASSERT_EQ(c.seen.size(), 6u);
    // The notice as it stood when "z" was pressed, white on black.
    EXPECT_EQ(c.seen[3].glyphs(),
              test::glyph_picture({
                  "",
                  "  Cannot show SCHED_A.DOC: less is not installed (not found on PATH)",
                  "",
                  "  Press any key to return to the menu.",
              }));
    EXPECT_EQ(c.seen[3].backgrounds(), test::ColourPicture('0').text());
    // Then the main screen again, whole.
    EXPECT_EQ(c.seen[4].glyphs(), c.seen[1].glyphs());
    EXPECT_EQ(c.seen[4].backgrounds(), c.seen[1].backgrounds());
}

TEST(MainScreen, QuitTurnsTheScreenWhiteThenBlackAndEnds) {
    RecordingConsole c;
    c.push_keys({"x", "Q", "\r"});
    run_to_end(c);
    EXPECT_TRUE(c.ended());
    EXPECT_TRUE(c.commands().empty());
    // Title's end (black), the main screen (white), the menu's Enter
    // (white), the quit (black).
    const std::vector<std::pair<int, int>> clears = {{15, 0}, {0, 7}, {0, 7}, {7, 0}};
    EXPECT_EQ(c.clears, clears);
    EXPECT_EQ(c.screen().glyphs(), test::glyph_picture({}));
    EXPECT_EQ(c.screen().backgrounds(), test::ColourPicture('0').text());
    EXPECT_FALSE(c.screen().cursor_visible());
}

TEST(MainScreen, ManyPassesRepaintTheWholeScreenAndReadTheClockOncePerPass) {
    RecordingConsole c;
    int pass = 0;
    c.on_command([&](const std::string&) {
        // The command ran on the cleared white screen; scribble on it as a
        // program would, and let the clock move on.
        EXPECT_EQ(c.screen().backgrounds(), test::ColourPicture('7').text());
        c.SETCOLORS(7, 0);
        c.CLEARSCREEN();
        ++pass;
        c.set_clock("12/22/2026", "09:30:" + std::to_string(10 + pass));
    });
    constexpr int kPasses = 40;
    c.push_key("x");
    for (int i = 0; i < kPasses; ++i) c.push_keys({i % 2 ? "d" : "J", "", "\r"});
    c.push_keys({"q", "\r"});
    run_to_end(c);
    ASSERT_EQ(c.commands().size(), static_cast<std::size_t>(kPasses));
    EXPECT_EQ(c.clock_reads(), 2 * (kPasses + 1));
    // Every pass shows the same main screen but for the clock.
    const Screen& first = c.seen[1];
    for (int i = 1; i <= kPasses; ++i) {
        const Screen& s = c.seen[static_cast<std::size_t>(1 + 2 * i)];
        EXPECT_EQ(s.text_at(2, 2, 8), "09:30:" + std::to_string(10 + i));
        for (int row = 3; row <= 25; ++row) ASSERT_EQ(s.row_text(row), first.row_text(row));
        EXPECT_EQ(s.backgrounds(), first.backgrounds());
    }
}

}  // namespace
}  // namespace cemenu
