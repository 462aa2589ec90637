/*
 * Drives the console model through cursor moves, text, line ends and clears, then checks the
 * cells, colours and cursor that result. The earlier tests go through MemoryConsole and read back
 * from the Screen it holds; the later ones call Screen directly to check which rows it marks as
 * written and what equality compares. Rows and columns count from 1, while row_text() gives a
 * string indexed from 0, so column 70 is index 69.
 */
#include "model/screen.h"

#include <gtest/gtest.h>

#include "model/memory_console.h"
#include "support/screen_picture.h"

namespace cemenu {
namespace {

TEST(Screen, LineEndMovesTheCursorAndErasesNothing) {
    MemoryConsole c;
    c.SETCOLORS(7, 0);
    c.SETPOS(3, 1);
    c.PUTTEXT("left");
    c.SETPOS(3, 70);
    c.PUTTEXT("right");
    c.SETPOS(3, 10);
    c.PUTLINE("mid");
    // "left" fills columns 1 to 4 and "mid" 10 to 12; the blank at 13 and the intact "right" show
    // that ending the line wiped nothing after it.
    EXPECT_EQ(c.screen().row_text(3).substr(0, 13), "left     mid ");
    EXPECT_EQ(c.screen().row_text(3).substr(69, 5), "right");
    EXPECT_EQ(c.screen().row(), 4);
    EXPECT_EQ(c.CURCOL(), 1);
}

TEST(Screen, TextIsWrittenInTheCurrentPairAndTheCursorEndsJustAfterIt) {
    MemoryConsole c;
    c.SETCOLORS(15, 1);
    c.SETPOS(5, 10);
    c.PUTTEXT("abc");
    EXPECT_EQ(c.CURCOL(), 13);
    EXPECT_EQ(c.screen().row(), 5);
    for (int col = 10; col <= 12; ++col) {
        EXPECT_EQ(c.screen().at(5, col).foreground, 15);
        EXPECT_EQ(c.screen().at(5, col).background, 1);
    }
    // Column 13 is where the cursor rests, not a written cell, so it must still have no colour.
    EXPECT_EQ(c.screen().at(5, 13).background, kUnsetColour);
}

TEST(Screen, ClearFillsEveryCellInTheCurrentPair) {
    struct Case {
        int fg, bg;
        char fg_digit, bg_digit;
    };
    for (const Case& k : {Case{0, 7, '0', '7'}, Case{7, 0, '7', '0'}, Case{15, 1, 'f', '1'}}) {
        MemoryConsole c;
        c.SETPOS(1, 1);
        // Leaves text behind so that the clear has something to remove; the pair is set afterwards
        // because the clear fills with whichever pair is current.
        c.PUTTEXT("junk");
        c.SETCOLORS(k.fg, k.bg);
        c.CLEARSCREEN();
        EXPECT_EQ(c.screen().glyphs(), test::glyph_picture({}));
        EXPECT_EQ(c.screen().foregrounds(), test::ColourPicture(k.fg_digit).text());
        EXPECT_EQ(c.screen().backgrounds(), test::ColourPicture(k.bg_digit).text());
    }
}

TEST(Screen, WritesPastTheLastColumnAreDroppedAndTheBottomRowNeverScrolls) {
    MemoryConsole c;
    c.SETCOLORS(7, 0);
    c.SETPOS(25, 78);
    c.PUTTEXT("xyz!");
    // From column 78, "xyz" takes 78 to 80 and "!" has no cell. The cursor then rests at 81, one
    // past the edge, instead of wrapping.
    EXPECT_EQ(c.screen().row_text(25).substr(77), "xyz");
    EXPECT_EQ(c.CURCOL(), 81);
    c.PUTLINE("");
    EXPECT_EQ(c.screen().row(), 25);
    EXPECT_EQ(c.screen().row_text(1), std::string(80, ' '));
}

TEST(Screen, CursorVisibilityChangesWithoutMovingTheCursor) {
    MemoryConsole c;
    c.SETPOS(7, 9);
    c.SETCURSOR(false);
    EXPECT_FALSE(c.screen().cursor_visible());
    c.SETCURSOR(true);
    EXPECT_TRUE(c.screen().cursor_visible());
    EXPECT_EQ(c.screen().row(), 7);
    EXPECT_EQ(c.CURCOL(), 9);
}

}  // namespace
}  // namespace cemenu

namespace cemenu {
namespace {

// What each kind of change marks as written (rows 1-based; 0: all).
TEST(Screen, EveryChangeToACellMarksItsRowAndNothingElseDoes) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*apply)(Screen&);
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"text",
         [](Screen& s) {
             s.set_position(3, 5);
             s.put_text("ab");
         },
         {3}},
        {"a line, then text on the next row",
         [](Screen& s) {
             s.set_position(7, 1);
             s.put_line("x");
             s.put_text("y");
         },
         {7, 8}},
        {"text in the last cell",
         [](Screen& s) {
             s.set_position(25, 80);
             s.put_text("z");
         },
         {25}},
        {"text past the last column",
         [](Screen& s) {
             s.set_position(4, 80);
             s.put_text("a");
             // Drops the mark left by "a", so the case sees only what the text at column 81 does.
             s.forget_rows_written();
             s.put_text("dropped");
         },
         {}},
        {"an empty text",
         [](Screen& s) {
             s.set_position(9, 1);
             s.put_text("");
         },
         {}},
        {"colours, the cursor and its visibility",
         [](Screen& s) {
             s.set_colours(1, 2);
             s.set_position(5, 5);
             s.set_cursor_visible(false);
         },
         {}},
        {"clear", [](Screen& s) { s.clear(); }, {0}},
    };
    for (const Case& c : cases) {
        Screen screen;
        // Starts each case with no marks, whatever constructing the screen may have set.
        screen.forget_rows_written();
        c.apply(screen);
        std::bitset<kRows> expected;
        for (int row : c.rows) {
            if (row == 0) {
                expected.set();
            } else {
                // Bit 0 stands for row 1, so {7, 8} sets bits 6 and 7.
                expected.set(static_cast<std::size_t>(row - 1));
            }
        }
        EXPECT_EQ(screen.rows_written(), expected) << c.what;
    }
}

TEST(Screen, EqualityIsWhatShowsNotWhichRowsWereWritten) {
    Screen a, b;
    a.put_text("x");
    b.put_text("x");
    // The screens now show the same but differ in their marks, which equality must ignore.
    b.forget_rows_written();
    EXPECT_TRUE(a == b);
    b.set_position(1, 1);
    b.put_text("y");
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a.same_row(b, 1));
    EXPECT_TRUE(a.same_row(b, 2));
}

}  // namespace
}  // namespace cemenu
