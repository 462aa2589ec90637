#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "bench/bound/replay.h"
#include "bench/screen_bounds.h"
#include "harness/cemenu_screens.h"
#include "harness/pty_terminal.h"

namespace bench {
namespace {

using cemenu::pty::PtyTerminal;
namespace screens = cemenu::pty;

cemenu::pty::Options options(const char* program, const std::string& term) {
    cemenu::pty::Options o;
    o.argv = {program};
    o.env["TERM"] = term;
    return o;
}

// The screen with the clock's digits made alike: the two programs read
// the clock a moment apart.
Screen without_clock(const PtyTerminal& t) {
    Screen s = screen_of(t);
    for (int col = 0; col < s.cols; ++col) {
        Cell& c = s.at(1, col);
        if ((col < 10 || col >= 69) && c.glyph.size() == 1 &&
            std::isdigit(static_cast<unsigned char>(c.glyph[0])))
            c.glyph = "0";
    }
    return s;
}

// cemenu and the peer, each in its own emulator, taken through the same
// keys; after each step both must show the same cells, cursor and bells.
class SideBySide {
public:
    explicit SideBySide(const std::string& term)
        : cemenu_(options(CEMENU_BINARY, term)), peer_(options(CEMENU_CURSES, term)) {}

    void step(const std::string& what, const std::string& keys,
              const std::function<bool(const PtyTerminal&)>& shown) {
        for (PtyTerminal* t : {&cemenu_, &peer_}) {
            t->send(keys);
            ASSERT_TRUE(t->wait_until([&] { return shown(*t); }))
                << what << ", " << (t == &cemenu_ ? "cemenu" : "peer") << ":\n"
                << t->screen_text();
            t->settle(50);
        }
        EXPECT_EQ(first_difference(without_clock(cemenu_), without_clock(peer_)), "") << what;
        EXPECT_EQ(peer_.cursor_row(), cemenu_.cursor_row()) << what;
        EXPECT_EQ(peer_.cursor_col(), cemenu_.cursor_col()) << what;
        EXPECT_EQ(peer_.cursor_visible(), cemenu_.cursor_visible()) << what;
        EXPECT_EQ(peer_.bells(), cemenu_.bells()) << what;
    }

private:
    PtyTerminal cemenu_, peer_;
};

TEST(CursesPeer, ShowsCemenusScreensCellForCellThroughAWholeChoice) {
    // 256 colours: bright white is colour 15; 8 colours: white in bold.
    for (const char* term : {"xterm-256color", "xterm"}) {
        SCOPED_TRACE(term);
        SideBySide both(term);
        both.step("the title", "", screens::title_shown);
        both.step("the main screen", " ", screens::main_screen_whole);
        both.step("a key that is no letter", "x",
                  [](const PtyTerminal& t) { return t.bells() >= 1 && screens::menu_waiting(t); });
        both.step("a letter", "d",
                  [](const PtyTerminal& t) { return screens::confirming(t, "D"); });
        both.step("a letter while confirming", "e", [](const PtyTerminal& t) {
            return t.bells() >= 2 && screens::confirming(t, "D");
        });
        both.step("Esc", screens::kEsc, screens::menu_waiting);
        both.step("another letter", "Q",
                  [](const PtyTerminal& t) { return screens::confirming(t, "Q"); });
    }
}

}  // namespace
}  // namespace bench
