/*
 * Drives a MemoryConsole through its cursor, colour and output calls, then reads the cells and the
 * cursor back from its screen. Rows and columns count from 1, but row_text gives a string indexed
 * from 0, so column 70 is at index 69. No test shares a console with another, so no cells or
 * colours carry over.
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
    // "left" fills columns 1 to 4, five blanks follow, "mid" fills 10 to 12, and column 13 is
    // still blank.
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
    // No clear has run, so the first cell after the text still has the unset colour.
    EXPECT_EQ(c.screen().at(5, 13).background, kUnsetColour);
}

TEST(Screen, ClearFillsEveryCellInTheCurrentPair) {
    struct Case {
        int fg, bg;
        char fg_digit, bg_digit;
    };
    for (const Case& k : {Case{0, 7, '0', '7'}, Case{7, 0, '7', '0'}, Case{15, 1, 'f', '1'}}) {
        MemoryConsole c;
        // Text put down before the colours are set shows that the clear replaces old glyphs and
        // old colours alike.
        c.SETPOS(1, 1);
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
    EXPECT_EQ(c.screen().row_text(25).substr(77), "xyz");
    // Columns 78 to 80 take "xyz" and the "!" is dropped; the cursor stops at 81, one past the
    // edge, and does not wrap.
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
