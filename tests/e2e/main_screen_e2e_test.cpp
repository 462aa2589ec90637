#include "e2e.h"

namespace cemenu::e2e {
namespace {

TEST(MainScreenOnATerminal, PaintsTheBarsAndQuitsRestoringTheTerminal) {
    CourseFolder course;
    pty::PtyTerminal t(cemenu_options(course.path()));
    const struct termios before = t.initial_modes();
    ASSERT_TRUE(t.wait_until([&] { return title_shown(t); }));
    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] { return main_screen_whole(t); })) << t.screen_text();
    // Both edges and the middle: a bar that stops short of column 80 fails here.
    for (int col : {1, 40, 80}) {
        EXPECT_EQ(t.cell(1, col).background, kBlue);
        EXPECT_EQ(t.cell(2, col).background, kBlue);
        EXPECT_EQ(t.cell(23, col).background, kBlue);
        EXPECT_EQ(t.cell(24, col).background, 7);
        EXPECT_EQ(t.cell(25, col).background, 7);
    }
    EXPECT_EQ(t.cell(2, 27).foreground, 15);
    // Clock texts: time at column 2, date at column 70.
    EXPECT_EQ(t.text_at(2, 4, 1), ":");
    // The third character of each text is its separator: 2 + 2 = 4 for the time, 70 + 2 = 72 for
    // the date.
    EXPECT_EQ(t.text_at(2, 72, 1), "/");

    t.send("Q");
    ASSERT_TRUE(t.wait_until([&] { return confirming(t, "Q"); }));
    t.send(kEnter);
    EXPECT_EQ(exit_code(t.wait_exit()), 0);
    EXPECT_TRUE(pty::same_modes(before, t.modes()));
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(t.cursor_visible());
}

TEST(MainScreenOnATerminal, EachDocumentGoesToTheViewerAndTheScreenComesBack) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    t->send("h");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "H"); }));
    // Taken before Enter goes, so that everything the command causes to be written lies after the
    // mark.
    std::size_t mark = t->output_size();
    t->send(kEnter);
    ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); }));
    ASSERT_TRUE(t->wait_until([&] { return !course.read("standin.input").empty(); }));
    const std::string text = course.read("standin.input");
    // substr counts bytes, and each box glyph takes three in UTF-8: 9 bytes are 3 glyphs.
    EXPECT_EQ(text.substr(0, 9), "╔══");
    EXPECT_NE(text.find("FORM 4562 - DEPRECIATION"), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\x1a'), std::string::npos);

    t->send("j");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "J"); }));
    mark = t->output_size();
    t->send(kEnter);
    // Waits for the exact text, as the viewer's run has already filled this log.
    ASSERT_TRUE(
        t->wait_until([&] { return course.read("standin.args") == "lp\n-t\nTESTS.DOC\n"; }));
    ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
}

TEST(MainScreenOnATerminal, AFailedCommandSaysWhatFailedAndWaitsForAKey) {
    CourseFolder course;
    unlink((course.path() + "/SCHED_C.DOC").c_str());
    auto t = start_at_menu(cemenu_options(course.path()));
    t->send("f\r");
    // The course is this folder: the one it is missing from, and the only
    // one named.
    const std::string message = "Cannot open SCHED_C.DOC: no such file in " + course.path() + " ";
    ASSERT_TRUE(t->wait_until([&] {
        return t->row_text(2).find(message) != std::string::npos &&
               t->screen_text().find("Press any key to return to the menu.") != std::string::npos;
    })) << t->screen_text();
    // Time for a return to the menu that no key asked for to show itself.
    t->settle(80);
    EXPECT_FALSE(main_screen_whole(*t));
    t->send("x");
    ASSERT_TRUE(t->wait_until([&] { return main_screen_whole(*t); }));
    // The menu beeps at x, so silence shows that the key was used up by the message.
    EXPECT_EQ(t->bells(), 0);
}

TEST(MainScreenOnATerminal, TheRealViewerShowsBoxGlyphsAndQuitsBackToTheMenu) {
    if (access("/usr/bin/less", X_OK) != 0) GTEST_SKIP() << "less is not installed";
    CourseFolder course;
    pty::Options options = cemenu_options(course.path(), false);
    options.env["LESS"] = "";
    auto t = start_at_menu(options);
    t->send("d\r");
    ASSERT_TRUE(t->wait_until([&] {
        return t->screen_text().find("SCHEDULE A - ITEMIZED DEDUCTIONS") != std::string::npos;
    })) << t->screen_text();
    t->settle();
    const std::string screen = t->screen_text();
    EXPECT_EQ(t->text_at(1, 1, 3), "╔══");
    EXPECT_NE(screen.find("║              SCHEDULE A"), std::string::npos);
    // less shows a raw carriage return as ^M and a DOS end-of-file mark as ^Z.
    EXPECT_EQ(screen.find("^M"), std::string::npos);
    EXPECT_EQ(screen.find("^Z"), std::string::npos);
    const std::size_t mark = t->output_size();
    t->send("q");
    ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
    // Every cell of the main screen is back, outside the menu too.
    for (int row : {6, 19, 22, 24, 25}) {
        for (int col : {1, 10, 70, 80})
            EXPECT_EQ(t->cell(row, col).background, 7) << row << "," << col;
    }
}

}  // namespace
}  // namespace cemenu::e2e
