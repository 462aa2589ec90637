// How cemenu looks whatever the terminal's theme and habits: a light
// default background, an erase that keeps only the background, no
// alternate screen; how it leaves; what another program left on.
#include "e2e.h"

namespace cemenu::e2e {
namespace {

constexpr int kGrey = 7;
constexpr int kBrightWhite = 15;

pty::Options on(const CourseFolder& course, const char* term) {
    pty::Options o = cemenu_options(course.path());
    o.env["TERM"] = term;
    return o;
}

// Every cell as the user sees it: glyph, colours (the theme's where the
// cell is in the default ones), bold and reverse.
ScreenRows seen_cells(const pty::PtyTerminal& t) {
    ScreenRows rows;
    for (int row = 1; row <= t.rows(); ++row) {
        std::string line;
        for (int col = 1; col <= t.cols(); ++col) {
            const pty::CellView c = t.cell(row, col);
            line += c.glyph + "/" + std::to_string(c.foreground) + "/" +
                    std::to_string(c.background) + (c.bold ? "b" : "") + (c.reverse ? "r" : "") +
                    " ";
        }
        rows.push_back(line);
    }
    return rows;
}

// With bce (xterm-256color) and without (screen-256color), 256 colours and
// 8 (xterm), the title cell for cell as on the console: where it writes
// nothing, grey on black, whether the terminal's own background is black
// (a Linux console, most dark themes) or white (xterm's own default).
TEST(Looks, TheTitleIsTheSameCellForCellOnADarkAndALightTheme) {
    for (const char* term : {"xterm-256color", "screen-256color", "xterm", "linux"}) {
        SCOPED_TRACE(term);
        ScreenRows seen[2];
        const int themes[2][2] = {{kGrey, 0}, {0, kBrightWhite}};
        for (int i = 0; i < 2; ++i) {
            CourseFolder course;
            pty::Options o = on(course, term);
            o.default_foreground = themes[i][0];
            o.default_background = themes[i][1];
            pty::PtyTerminal t(o);
            ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
            t.settle(100);
            seen[i] = seen_cells(t);
            // Never written by the title: the console's blank.
            for (const auto& [row, col] :
                 {std::pair{1, 1}, {2, 80}, {10, 30}, {16, 40}, {25, 80}}) {
                EXPECT_EQ(t.cell(row, col).foreground, kGrey) << row << "," << col;
                EXPECT_EQ(t.cell(row, col).background, 0) << row << "," << col;
            }
        }
        EXPECT_EQ(first_difference(seen[1], seen[0]), "");
    }
}

// As alacritty: an erased cell has the default text colour, and the cursor
// is drawn in the text colour of the cell under it, so that cell must be
// written. Checked where the cursor shows: the title's row 25, the menu's
// echo cell, and the echo cell again after Esc.
TEST(Looks, TheCellUnderTheCursorIsWrittenWhereErasingKeepsOnlyTheBackground) {
    for (const char* term : {"xterm-256color", "xterm", "screen-256color"}) {
        SCOPED_TRACE(term);
        CourseFolder course;
        pty::Options o = on(course, term);
        o.erase_keeps_only_background = true;
        pty::PtyTerminal t(o);
        ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
        t.settle(80);
        EXPECT_EQ(t.cell(25, 1).foreground, kGrey);
        EXPECT_EQ(t.cell(25, 1).background, 0);
        t.send(" ");
        ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); })) << t.screen_text();
        t.settle(80);
        EXPECT_EQ(t.cell(20, 57).foreground, 0);
        EXPECT_EQ(t.cell(20, 57).background, kGrey);
        t.send("d");
        ASSERT_TRUE(t.wait_until([&] { return confirming(t, "D"); })) << t.screen_text();
        t.send(kEsc);
        ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); })) << t.screen_text();
        t.settle(80);
        EXPECT_EQ(t.cell(20, 57).foreground, 0);
        EXPECT_EQ(t.cell(20, 57).background, kGrey);
        t.send("q\r");
        EXPECT_EQ(exit_code(t.wait_exit()), 0);
    }
}

// Where leaving the alternate screen gives the user's screen back, the
// quit paints nothing: what it writes only puts the terminal's modes back.
TEST(Looks, TheQuitPaintsNothingWhereTheUsersScreenComesBack) {
    for (const char* term : {"xterm-256color", "screen-256color", "xterm"}) {
        SCOPED_TRACE(term);
        CourseFolder course;
        pty::PtyTerminal t(on(course, term));
        t.scribble("user$ cemenu\r\n");
        ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
        t.send(" ");
        ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); })) << t.screen_text();
        t.settle(80);
        const std::size_t mark = t.output_size();
        t.send("q\r");
        EXPECT_EQ(exit_code(t.wait_exit()), 0);
        const std::string quit = t.output().substr(mark);
        // The confirmation, then the way out; no cell of a black screen.
        EXPECT_LT(quit.size(), 200u) << testing::PrintToString(quit);
        EXPECT_EQ(quit.find("\x1b[H\x1b[2J"), std::string::npos);
        EXPECT_FALSE(t.alternate_screen());
        EXPECT_EQ(t.row_text(1).substr(0, 12), "user$ cemenu");
    }
}

// Without an alternate screen (the Linux console, emacs' terminal, GNU
// screen with altscreen off) the shell gets a clean screen in the
// terminal's own colours, not the menu nor black rows.
TEST(Looks, TheQuitLeavesACleanScreenInTheTerminalsColoursWhereNothingGivesItBack) {
    struct Case {
        const char* term;
        const char* sty;  // STY: inside GNU screen
    };
    for (const Case& k :
         {Case{"linux", ""}, Case{"eterm-color", ""}, Case{"screen-256color", "1234.pts-0.host"},
          Case{"xterm-256color", "1234.pts-0.host"}}) {
        SCOPED_TRACE(std::string(k.term) + " STY=" + k.sty);
        CourseFolder course;
        pty::Options o = on(course, k.term);
        o.env["STY"] = k.sty;
        o.alternate_screen = false;
        pty::PtyTerminal t(o);
        ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
        t.send(" ");
        ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); })) << t.screen_text();
        t.send("q\r");
        EXPECT_EQ(exit_code(t.wait_exit()), 0);
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                const pty::CellView c = t.cell(row, col);
                ASSERT_EQ(c.glyph, " ") << row << "," << col << "\n" << t.screen_text();
                ASSERT_EQ(c.foreground, -1) << row << "," << col;
                ASSERT_EQ(c.background, -1) << row << "," << col;
                ASSERT_FALSE(c.reverse) << row << "," << col;
            }
        }
        EXPECT_EQ(t.cursor_row(), 1);
        EXPECT_EQ(t.cursor_col(), 1);
        EXPECT_TRUE(t.cursor_visible());
    }
}

// A program that ran before cemenu left mouse, focus and paste reports on
// and kitty's keyboard protocol, so Esc comes as CSI 27 u: the mouse is
// off from the start, the reports are no keys, and that Esc still takes a
// pick back.
TEST(Looks, ModesAnotherProgramLeftOnAreOffAtTheStartAndKittysEscIsEsc) {
    CourseFolder course;
    pty::PtyTerminal t(cemenu_options(course.path()));
    t.scribble("\x1b[?1003h\x1b[?1006h");
    ASSERT_NE(t.mouse_mode(), 0);
    ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
    EXPECT_EQ(t.mouse_mode(), 0);
    // Focus reports and a bracketed paste's marks, left on: no key.
    t.send("\x1b[O\x1b[I\x1b[200~\x1b[201~");
    t.settle(80);
    EXPECT_TRUE(title_shown(t)) << t.screen_text();
    t.send("\x1b[32u");  // space
    ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); })) << t.screen_text();
    t.send("\x1b[100;1:1u\x1b[100;1:3u");  // d pressed and let go
    ASSERT_TRUE(t.wait_until([&] { return confirming(t, "D"); })) << t.screen_text();
    t.send("\x1b[27u");
    ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); })) << t.screen_text();
    t.settle(80);
    EXPECT_EQ(t.bells(), 0);
    t.send("\x1b[113;2u\x1b[13u");  // Shift-q, Enter
    EXPECT_EQ(exit_code(t.wait_exit()), 0);
}

}  // namespace
}  // namespace cemenu::e2e
