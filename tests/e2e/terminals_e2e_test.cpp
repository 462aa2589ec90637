#include "e2e.h"

namespace cemenu::e2e {
namespace {

struct TerminalCase {
    const char* term;
    const char* no_color;  // NO_COLOR
    int border_fg;         // palette index of the bright white border
    bool border_bold;      // bold standing in for bright
    int border_bg;
    bool border_reverse;
    int white_bg;  // the main screen's white
};

std::unique_ptr<pty::PtyTerminal> start_title(const CourseFolder& course, const char* term,
                                              const char* lang = "C.UTF-8",
                                              const char* no_color = "") {
    pty::Options o = cemenu_options(course.path());
    o.env["TERM"] = term;
    o.env["LANG"] = lang;
    o.env["NO_COLOR"] = no_color;
    auto t = std::make_unique<pty::PtyTerminal>(o);
    EXPECT_TRUE(t->wait_until([&] { return t->text_at(24, 29, 24) == " Press any key to start "; }))
        << term << "\n"
        << t->screen_text();
    t->settle();
    return t;
}

TEST(Terminals, ColoursMapOnEveryKindOfTerminal) {
    const TerminalCase cases[] = {
        {"xterm-256color", "", 15, false, kBlue, false, 7},
        {"xterm-16color", "", 15, false, kBlue, false, 7},
        {"xterm", "", 7, true, kBlue, false, 7},
        {"screen", "", 7, true, kBlue, false, 7},  // no background colour erase
        {"tmux-256color", "", 15, false, kBlue, false, 7},
        {"linux", "", 7, true, kBlue, false, 7},
        {"vt100", "", -1, true, -1, true, -1},  // no colours: reverse video
        // Direct colour: numbers past 7 are RGB values, so 15 would be a
        // near-black blue; bright white is white and bold there.
        {"xterm-direct", "", 7, true, kBlue, false, 7},
        // NO_COLOR: as on a terminal without colours.
        {"xterm-256color", "1", -1, true, -1, true, -1},
        {"linux", "yes", -1, true, -1, true, -1},
        // Not in the terminfo database: 8 colours and bold.
        {"no-such-terminal", "", 7, true, kBlue, false, 7},
    };
    for (const TerminalCase& k : cases) {
        CourseFolder course;
        auto t = start_title(course, k.term, "C.UTF-8", k.no_color);
        const pty::CellView border = t->cell(3, 7);
        SCOPED_TRACE(std::string(k.term) + " NO_COLOR=" + k.no_color);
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

// A forced-command session from a terminal the server has no entry for
// goes on; the user is told once, after the screen is given back.
TEST(Terminals, AnUnknownTypeIsDrawnAsAPlainAnsiTerminalAndSaidOnceAfterwards) {
    CourseFolder course;
    std::unique_ptr<pty::PtyTerminal> t;
    ASSERT_NO_FATAL_FAILURE(quit_from_the_menu_with_term(course, "foot-extra-nonexistent", t));
    const std::string notice =
        "cemenu: terminal type foot-extra-nonexistent is not in the terminfo database; the "
        "screens were drawn as for a plain ANSI terminal\r\nexit=0";
    const std::size_t given_back = t->output().rfind("\x1b[?1049l");
    ASSERT_NE(given_back, std::string::npos);
    EXPECT_EQ(t->output().find(notice), t->output().size() - notice.size() - 2) << t->output();
    EXPECT_LT(given_back, t->output().find(notice));
    EXPECT_EQ(t->output().find("terminfo database"), t->output().rfind("terminfo database"));
}

// A user's own entry whose cursor address asks for a text: the terminal
// library would read a number as an address.
TEST(Terminals, AnEntryWhoseCursorAddressAsksForTextIsRefusedWithAClearMessage) {
    harness::ScratchFolder terminfo{"cemenu-terminfo"};
    const std::string source = terminfo.path() + "/entry.src";
    std::ofstream(source)
        << "textual|asks for text,\n\tcup=\\E[%i%p1%s;%p2%dH, clear=\\E[H\\E[J,\n";
    ASSERT_EQ(std::system(("tic -o " + terminfo.path() + " " + source).c_str()), 0);
    pty::Options o = cemenu_options();
    o.env["TERM"] = "textual";
    o.env["TERMINFO"] = terminfo.path();
    o.argv = {"/bin/sh", "-c", std::string(CEMENU_BINARY) + " 2>&1; echo \"exit=$?\""};
    pty::PtyTerminal t(o);
    t.wait_exit(5000);
    EXPECT_EQ(t.output(),
              "cemenu: the terminal's cursor address (cup) asks for text where numbers go "
              "(TERM=textual)\r\nexit=1\r\n");
}

// A viewer that leaves the line-drawing set as G0: where sgr0 does not set
// it back, the menu's letters would be drawn as lines.
TEST(Terminals, AfterAProgramThatLeftTheLineDrawingSetTheMenuIsLetters) {
    for (const char* term : {"vte-256color", "screen", "tmux-256color", "st-256color", "xterm"}) {
        CourseFolder course;
        pty::Options o = with_mode(course, "charset");
        o.env["TERM"] = term;
        auto t = start_at_menu(o);
        const std::size_t before = t->output_size();
        t->send("a\r");
        ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, before); }))
            << term << "\n"
            << t->screen_text();
        EXPECT_EQ(t->text_at(7, 20, 28), "A)   Tax Course Instructions") << term;
        t->send("q\r");
        EXPECT_EQ(exit_code(t->wait_exit()), 0) << term;
    }
}

}  // namespace
}  // namespace cemenu::e2e
