#include "e2e.h"

namespace cemenu::e2e {
namespace {

struct TerminalCase {
    const char* term;
    int border_fg;     // palette index of the bright white border
    bool border_bold;  // bold standing in for bright
    int border_bg;
    bool border_reverse;
    int white_bg;  // the main screen's white
};

std::unique_ptr<pty::PtyTerminal> start_title(const CourseFolder& course, const char* term,
                                              const char* lang = "C.UTF-8") {
    pty::Options o = cemenu_options(course.path());
    o.env["TERM"] = term;
    o.env["LANG"] = lang;
    auto t = std::make_unique<pty::PtyTerminal>(o);
    EXPECT_TRUE(t->wait_until([&] { return t->text_at(24, 29, 24) == " Press any key to start "; }))
        << term << "\n"
        << t->screen_text();
    t->settle();
    return t;
}

TEST(Terminals, ColoursMapOnEveryKindOfTerminal) {
    const TerminalCase cases[] = {
        {"xterm-256color", 15, false, kBlue, false, 7},
        {"xterm-16color", 15, false, kBlue, false, 7},
        {"xterm", 7, true, kBlue, false, 7},
        {"screen", 7, true, kBlue, false, 7},  // no background colour erase
        {"tmux-256color", 15, false, kBlue, false, 7},
        {"linux", 7, true, kBlue, false, 7},
        {"vt100", -1, true, -1, true, -1},  // no colours: reverse video
        // Direct colour: numbers past 7 are RGB values, so 15 would be a
        // near-black blue; bright white is white and bold there.
        {"xterm-direct", 7, true, kBlue, false, 7},
    };
    for (const TerminalCase& k : cases) {
        CourseFolder course;
        auto t = start_title(course, k.term);
        const pty::CellView border = t->cell(3, 7);
        EXPECT_EQ(border.foreground, k.border_fg) << k.term;
        EXPECT_EQ(border.bold, k.border_bold) << k.term;
        EXPECT_EQ(border.background, k.border_bg) << k.term;
        EXPECT_EQ(border.reverse, k.border_reverse) << k.term;
        EXPECT_EQ(t->cell(11, 30).reverse, k.border_reverse) << k.term;  // the title block

        t->send(" ");
        ASSERT_TRUE(t->wait_until([&] { return main_screen_whole(*t); })) << k.term << "\n"
                                                                          << t->screen_text();
        t->settle();
        // Every cell of the white screen is white, bars blue (or reversed).
        for (const auto& [row, col] :
             {std::pair{4, 1}, {22, 80}, {24, 40}, {25, 1}, {25, 80}, {7, 70}}) {
            EXPECT_EQ(t->cell(row, col).background, k.white_bg)
                << k.term << " " << row << "," << col;
            EXPECT_FALSE(t->cell(row, col).reverse) << k.term << " " << row << "," << col;
        }
        for (const auto& [row, col] : {std::pair{1, 1}, {2, 60}, {23, 80}}) {
            EXPECT_EQ(t->cell(row, col).background, k.border_bg)
                << k.term << " " << row << "," << col;
            EXPECT_EQ(t->cell(row, col).reverse, k.border_reverse) << k.term;
        }
        t->send("q\r");
        EXPECT_EQ(exit_code(t->wait_exit()), 0) << k.term;
    }
}

TEST(Terminals, OutsideUtf8BoxesUseTheLineDrawingSetAndTextStaysReadable) {
    CourseFolder course;
    auto t = start_title(course, "xterm-256color", "C");
    EXPECT_EQ(t->text_at(3, 7, 6), "┌┌┌┌┌─");
    EXPECT_EQ(t->text_at(12, 7, 7), "│││││││");
    EXPECT_EQ(t->text_at(24, 69, 5), "┘┘┘┘┘");
    EXPECT_EQ(t->text_at(11, 22, 37), "     CONTINUING EDUCATION COURSE     ");
    t->send(" ");
    ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
    EXPECT_EQ(t->text_at(5, 20, 3), "───");
    EXPECT_EQ(t->text_at(7, 20, 28), "A)   Tax Course Instructions");
    EXPECT_EQ(t->text_at(4, 38, 4), "Menu");
}

}  // namespace
}  // namespace cemenu::e2e
