/*
 * Checks how the fixed 80x25 screen is placed in windows of other sizes, and what replaces it when
 * the window is too small. The tests start the program at a given size or resize it while it runs,
 * then look for known texts at positions shifted by the expected top and left. Resizing back has
 * to restore the earlier picture and the state of the dialogue, since the program goes on from
 * there.
 */
#include "e2e.h"
#include "harness/storms.h"

namespace cemenu::e2e {
namespace {

// The title as it stands with the 80x25 screen's corner at (top, left).
bool title_at(const pty::PtyTerminal& t, int top, int left) {
    // top and left are added to positions that count from 1, so (0, 0) means the screen fills the
    // window from its first cell.
    return t.text_at(top + 3, left + 7, 6) == "╔╔╔╔╔═" &&
           t.text_at(top + 24, left + 29, 24) == " Press any key to start " &&
           t.text_at(top + 11, left + 22, 37) == "     CONTINUING EDUCATION COURSE     ";
}

// The sentence is 42 characters long, so this finds it only where the notice is not wrapped: in a
// window of 40 columns it breaks before "24;" and would not match.
bool notice_shown(const pty::PtyTerminal& t) {
    return t.screen_text().find("cemenu needs a window of at least 80 x 24;") != std::string::npos;
}

TEST(Windows, ALargerWindowShowsTheScreenCentredInDefaultColours) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.rows = 31;
    o.cols = 100;
    pty::PtyTerminal t(o);
    // Six spare rows and twenty spare columns are halved: (31 - 25) / 2 = 3 and (100 - 80) / 2 =
    // 10.
    ASSERT_TRUE(t.wait_until([&] { return title_at(t, 3, 10); })) << t.screen_text();
    EXPECT_EQ(t.cursor_row(), 3 + 25);
    EXPECT_EQ(t.cursor_col(), 10 + 1);
    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] {
        return t.text_at(3 + 2, 10 + 27, 30) == "VEL-DOR CE  - 1995 Version 3.0";
    })) << t.screen_text();
    t.settle();
    // The main screen's white stops at the 80x25 area.
    EXPECT_EQ(t.cell(3 + 1, 10 + 1).background, kBlue);
    EXPECT_EQ(t.cell(3 + 25, 10 + 80).background, 7);
    // The screen covers rows 4 to 28 and columns 11 to 90. The probes are two window corners and
    // the cells just outside the middle of the four sides.
    for (const auto& [row, col] :
         {std::pair{1, 1}, {3, 50}, {29, 50}, {31, 100}, {15, 10}, {15, 91}}) {
        EXPECT_EQ(t.cell(row, col).background, -1) << row << "," << col;
        EXPECT_EQ(t.cell(row, col).glyph, " ") << row << "," << col;
    }
}

TEST(Windows, TheWindowsOwnSizeWinsOverLinesAndColumnsInTheEnvironment) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.rows = 31;
    o.cols = 100;
    // If these values were believed, the title would stand at (0, 0) and the wait below would
    // fail.
    o.env["LINES"] = "25";
    o.env["COLUMNS"] = "80";
    pty::PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return title_at(t, 3, 10); })) << t.screen_text();
}

TEST(Windows, An80By24WindowRunsAsAn80By25One) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.rows = 24;
    pty::PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return title_at(t, 0, 0); })) << t.screen_text();
    t.settle();
    EXPECT_FALSE(notice_shown(t));
    EXPECT_EQ(t.cursor_row(), 24);  // row 25's cursor, shown on row 24
    EXPECT_EQ(t.cursor_col(), 1);
    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] { return main_screen_whole(t); })) << t.screen_text();
    t.send("q\r");
    EXPECT_EQ(exit_code(t.wait_exit()), 0);
}

TEST(Windows, ASmallWindowShowsANoticeIgnoresKeysAndComesBackWhole) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    t->send("d");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "D"); }));
    // resize takes rows first, while the notice names the columns first: 60 x 20.
    t->resize(20, 60);
    ASSERT_TRUE(t->wait_until([&] {
        return notice_shown(*t) && t->row_text(2).find("this one is 60 x 20.") != std::string::npos;
    })) << t->screen_text();
    t->send("\r");  // not acted upon while the notice shows
    t->settle(100);
    // Enter would have confirmed D. The -1 shows that the program has not ended, and the dialogue
    // is still at D once the window grows back.
    EXPECT_EQ(t->wait_exit(10), -1);
    t->resize(25, 80);
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "D"); })) << t->screen_text();
    EXPECT_EQ(t->text_at(2, 27, 30), "VEL-DOR CE  - 1995 Version 3.0");
    EXPECT_EQ(t->text_at(7, 20, 28), "A)   Tax Course Instructions");
    EXPECT_EQ(t->bells(), 0);
    // The dialogue goes on where it was.
    t->send(kEsc);
    ASSERT_TRUE(t->wait_until([&] { return main_screen_whole(*t); })) << t->screen_text();
}

TEST(Windows, TheNoticeIsWrappedToTheWindowWhateverItsWidth) {
    struct Case {
        int rows, cols;
        std::vector<std::string> lines;
    };
    // Words are packed as long as the line fits, and the second sentence starts a line of its own.
    // At 20 columns "80 x 24;" would leave room for "this", yet "this" starts a new line, and
    // "this one is 20 x 12." fills its 20 cells exactly.
    const Case cases[] = {
        {10, 40, {"cemenu needs a window of at least 80 x", "24;", "this one is 40 x 10."}},
        {12, 20, {"cemenu needs a", "window of at least", "80 x 24;", "this one is 20 x 12."}},
        {12,
         6,
         {"cemenu", "needs", "a", "window", "of at", "least", "80 x", "24;", "this", "one is",
          "6 x", "12."}},
    };
    for (const Case& k : cases) {
        CourseFolder course;
        pty::Options o = cemenu_options(course.path());
        o.rows = k.rows;
        o.cols = k.cols;
        pty::PtyTerminal t(o);
        std::string expected;
        for (int row = 1; row <= k.rows; ++row) {
            std::string line = row <= static_cast<int>(k.lines.size())
                                   ? k.lines[static_cast<std::size_t>(row - 1)]
                                   : "";
            // Padding to the full width makes the comparison cover every cell, so leftovers beside
            // or below the notice fail too.
            line.resize(static_cast<std::size_t>(k.cols), ' ');
            expected += (row > 1 ? "\n" : "") + line;
        }
        EXPECT_TRUE(t.wait_until([&] { return t.screen_text() == expected; }, 3000))
            << k.cols << " x " << k.rows << "\n"
            << t.screen_text();
        EXPECT_FALSE(t.cursor_visible());
    }
}

TEST(Windows, ResizesInEveryStateRepaintEveryCell) {
    CourseFolder course;
    pty::PtyTerminal t(cemenu_options(course.path()));
    ASSERT_TRUE(t.wait_until([&] { return title_shown(t); }));
    const std::string title = t.screen_text();
    t.resize(30, 90);
    // Five spare rows cannot be split evenly: the top gets 2 and the bottom 3.
    ASSERT_TRUE(t.wait_until([&] { return title_at(t, 2, 5); })) << t.screen_text();
    t.resize(25, 80);
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text() == title; })) << t.screen_text();

    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] { return main_screen_whole(t); }));
    t.settle();
    const std::string picking = t.screen_text();
    t.resize(26, 81);
    t.settle();
    t.resize(25, 80);
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text() == picking && menu_waiting(t); }));

    t.send("b");
    ASSERT_TRUE(t.wait_until([&] { return confirming(t, "B"); }));
    const std::string confirm = t.screen_text();
    t.resize(24, 80);
    t.settle();
    t.resize(25, 80);
    // The text alone would not show that the confirming state came back whole, because the hidden
    // cursor is part of it.
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text() == confirm && !t.cursor_visible(); }))
        << t.screen_text() << "\ncursor visible: " << t.cursor_visible();
}

TEST(Windows, FiftyResizesInASecondLeaveTheLastSizeDrawnRight) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    pty::resize_storm(*t);
    // The final size differs from 80x25, so a late repaint for an earlier size would show. The
    // screen now starts after one row and two columns, covering rows 2 to 26 and columns 3 to 82.
    t->resize(27, 84);
    ASSERT_TRUE(t->wait_until([&] {
        return t->text_at(1 + 2, 2 + 27, 30) == "VEL-DOR CE  - 1995 Version 3.0" &&
               t->text_at(1 + 20, 2 + 20, 37) == " A  B  C  D  E  F  G  H  I  J  Q  -> ";
    })) << t->screen_text();
    t->settle();
    EXPECT_FALSE(notice_shown(*t));
    EXPECT_EQ(t->cursor_row(), 1 + 20);
    EXPECT_EQ(t->cursor_col(), 2 + 57);
    EXPECT_EQ(t->cell(26, 83).background, -1);
    EXPECT_EQ(t->cell(26, 82).background, 7);
}

}  // namespace
}  // namespace cemenu::e2e
