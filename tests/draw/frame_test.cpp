/*
 * Draws boxes on an in-memory console and compares the whole screen with a picture, so a stray
 * cell anywhere fails the test. The cases cover the colours and cursor left behind, boxes with no
 * room for sides or runs, and boxes drawn over each other.
 */
#include "draw/frame.h"

#include <gtest/gtest.h>

#include "model/memory_console.h"
#include "support/screen_picture.h"

namespace cemenu {
namespace {

TEST(Frame, DrawsTheOutlineOnlyInTheCurrentColours) {
    MemoryConsole c;
    c.SETCOLORS(7, 0);
    c.CLEARSCREEN();
    c.SETPOS(3, 3);
    c.PUTTEXT("in");  // inside: must survive
    c.SETCOLORS(15, 1);
    FRAME(c, 2, 6, 2, 4);
    EXPECT_EQ(c.screen().glyphs(), test::glyph_picture({
                                       "",
                                       " ╔═══╗",
                                       " ║in ║",
                                       " ╚═══╝",
                                   }));
    // Row 3 has the new background in columns 2 and 6 only: columns 3 to 5 keep the old one, as
    // the inside is not filled.
    EXPECT_EQ(c.screen().backgrounds(), test::ColourPicture('0')
                                            .paint(2, 2, 6, '1')
                                            .paint(3, 2, 2, '1')
                                            .paint(3, 6, 6, '1')
                                            .paint(4, 2, 6, '1')
                                            .text());
    EXPECT_EQ(c.screen().foreground(), 15);
    EXPECT_EQ(c.screen().background(), 1);
    EXPECT_TRUE(c.screen().cursor_visible());
    // The cursor ends on the bottom right corner, not past it.
    EXPECT_EQ(c.screen().row(), 4);
    EXPECT_EQ(c.CURCOL(), 6);
}

TEST(Frame, NarrowAndFlatBoxes) {
    struct Case {
        const char* what;
        int left, right, top, bottom;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"two rows: no sides", 1, 4, 1, 2, {"╔══╗", "╚══╝"}},
        {"two columns: no runs", 1, 2, 1, 3, {"╔╗", "║║", "╚╝"}},
        {"smallest box", 79, 80, 24, 25, {}},
    };
    for (const Case& k : cases) {
        MemoryConsole c;
        FRAME(c, k.left, k.right, k.top, k.bottom);
        std::vector<std::string> rows = k.rows;
        if (rows.empty()) {
            rows.assign(25, "");
            rows[23] = std::string(78, ' ') + "╔╗";
            rows[24] = std::string(78, ' ') + "╚╝";
        }
        EXPECT_EQ(c.screen().glyphs(), test::glyph_picture(rows)) << k.what;
    }
}

// The second box's corners replace the first one's runs in columns 2 and 9; the outer corners in
// columns 1 and 10 stay.
TEST(Frame, ALaterBoxOnTheSameRowsCoversTheEarlierRuns) {
    MemoryConsole c;
    FRAME(c, 1, 10, 1, 3);
    FRAME(c, 2, 9, 1, 3);
    EXPECT_EQ(c.screen().glyphs(), test::glyph_picture({
                                       "╔╔══════╗╗",
                                       "║║      ║║",
                                       "╚╚══════╝╝",
                                   }));
}

}  // namespace
}  // namespace cemenu
