/*
 * Runs the title screen on an in-memory console with its keys queued beforehand, then compares the
 * screen it leaves with pictures built here by hand. One picture holds the glyphs and another the
 * colours, since a blank that was written and a cell that was never touched differ only in colour.
 * The other tests cover what the title must leave alone: the cursor's visibility, earlier text,
 * and keys queued after the one that ends the wait.
 */
#include "app/title.h"

#include <gtest/gtest.h>

#include "model/memory_console.h"
#include "support/screen_picture.h"

namespace cemenu {
namespace {

// The box glyphs take several bytes each in UTF-8, so the string constructor that repeats a single
// char cannot build these runs.
std::string repeat(const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
}

// The border as the seven stacked boxes leave it, and the title block.
std::string expected_title_glyphs() {
    const std::string margin(6, ' ');
    std::vector<std::string> rows(25);
    // Index 2 is screen row 3. Each border row is 67 columns wide, here 5 + 57 + 5, and after the
    // margin of 6 it covers columns 7 to 73.
    rows[2] = margin + repeat("╔", 5) + repeat("═", 57) + repeat("╗", 5);
    rows[3] = margin + repeat("║", 5) + "╔" + repeat("═", 55) + "╗" + repeat("║", 5);
    rows[4] = margin + repeat("║", 6) + "╔" + repeat("═", 53) + "╗" + repeat("║", 6);
    const std::string side = repeat("║", 7);
    // Each text is 37 columns wide, for columns 22 to 58. A null row and a row of blanks give the
    // same glyphs; they are kept apart because the blank ones, 9 and 15, are painted blue in the
    // colour picture.
    const char* block[] = {
        nullptr,
        nullptr,
        nullptr,                                  // rows 6-8
        "                                     ",  // 9
        nullptr,                                  // 10 is never written
        "     CONTINUING EDUCATION COURSE     ",  // 11
        "  FOR TAX PREPARER'S & INTERVIEWERS  ",  // 12
        "  16 HOURS FED / 4 HOURS CALIFORNIA  ",  // 13
        "  STATE REG. COURSE #4716-5-81-2293  ",  // 14
        "                                     ",  // 15
        nullptr,                                  // 16
        "           1995 VERSION 3.0          ",  // 17
        nullptr,                                  // 18
        "   COURSE MATERIALS FOR HOME STUDY   ",  // 19
        nullptr,
        nullptr,  // 20-21
    };
    for (int row = 6; row <= 21; ++row) {
        const char* text = block[row - 6];
        // Both branches give 53 columns, the second as 8 + 37 + 8, so the right side stays in
        // line.
        const std::string inside = text == nullptr
                                       ? std::string(53, ' ')
                                       : std::string(8, ' ') + text + std::string(8, ' ');
        rows[static_cast<std::size_t>(row - 1)] = margin + side + inside + side;
    }
    rows[21] = margin + repeat("║", 6) + "╚" + repeat("═", 53) + "╝" + repeat("║", 6);
    rows[22] = margin + repeat("║", 5) + "╚" + repeat("═", 55) + "╝" + repeat("║", 5);
    // The prompt is 24 columns wide and 17 + 24 + 16 makes the same 57 as the top edge. It starts
    // at column 7 + 5 + 17 = 29 and ends at 52, the range the colour picture paints.
    rows[23] = margin + repeat("╚", 5) + repeat("═", 17) + " Press any key to start " +
               repeat("═", 16) + repeat("╝", 5);
    return test::glyph_picture(rows);
}

// Border and blue block in 15 on 1; rows 17, 19 and the prompt in 15 on 0;
// every other cell as the console held it.
test::ColourPicture expected_title_colours(char border, char blue_block, char black_lines) {
    test::ColourPicture picture('.');
    // The order matters: the border is laid down as a solid block, its inside (columns 14 to 66,
    // past seven side lines) is then put back to unwritten, and the text bars go on top.
    for (int row = 3; row <= 24; ++row) picture.paint(row, 7, 73, border);
    for (int row = 6; row <= 21; ++row) picture.paint(row, 14, 66, '.');
    for (int row : {9, 11, 12, 13, 14, 15}) picture.paint(row, 22, 58, blue_block);
    for (int row : {17, 19}) picture.paint(row, 22, 58, black_lines);
    picture.paint(24, 29, 52, black_lines);
    return picture;
}

TEST(Title, PaintsTheLayeredBorderAndTheBlockCellByCell) {
    MemoryConsole c;
    c.push_key("x");
    TITLE(c);
    const Screen& s = c.screen();
    EXPECT_EQ(s.glyphs(), expected_title_glyphs())
        << test::first_difference(expected_title_glyphs(), s.glyphs());
    EXPECT_EQ(s.backgrounds(), expected_title_colours('1', '1', '0').text());
    // Foregrounds: bright white everywhere the title wrote.
    EXPECT_EQ(s.foregrounds(), expected_title_colours('f', 'f', 'f').text());
}

TEST(Title, LeavesTheCursorOnRow25AsFoundAndTheColoursWhiteOnBlack) {
    // Both states are tried because a title that always showed or always hid the cursor would pass
    // with one of them.
    for (bool visible : {true, false}) {
        MemoryConsole c;
        c.SETCURSOR(visible);
        c.push_key("\r");
        TITLE(c);
        EXPECT_EQ(c.screen().row(), 25);
        EXPECT_EQ(c.CURCOL(), 1);
        EXPECT_EQ(c.screen().cursor_visible(), visible);
        EXPECT_EQ(c.screen().foreground(), 15);
        EXPECT_EQ(c.screen().background(), 0);
    }
}

TEST(Title, DoesNotClearWhatTheScreenHeld) {
    MemoryConsole c;
    c.SETCOLORS(2, 4);
    c.SETPOS(1, 1);
    c.PUTTEXT("kept");
    // Row 10 lies inside the box, between two rows of the blue block, so this text survives only
    // if the title skips that row instead of blanking it.
    c.SETPOS(10, 30);
    c.PUTTEXT("row ten");
    c.push_key("x");
    TITLE(c);
    EXPECT_EQ(c.screen().text_at(1, 1, 4), "kept");
    EXPECT_EQ(c.screen().text_at(10, 30, 7), "row ten");
    EXPECT_EQ(c.screen().at(10, 30).background, 4);
}

TEST(Title, AnyKeyEndsTheWaitAndIsNotSeenAfterwards) {
    for (const std::string key : {"a", "\r", "\x1b", "\x1b[A", "\x1bOP", "\x03"}) {
        MemoryConsole c;
        // The title must go past the two empty entries and take the whole key, escape sequences
        // included; if it stopped early or took too much, the poll below would not return "next".
        c.push_keys({"", "", key, "next"});
        TITLE(c);
        EXPECT_EQ(c.POLLKEY(), "next") << "key " << key.size() << " bytes";
        EXPECT_EQ(c.beeps(), 0);
    }
}

}  // namespace
}  // namespace cemenu
