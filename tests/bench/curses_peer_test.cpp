/*
 * Runs cemenu and a second program in separate emulated terminals, sends both the same keys and
 * compares what they show. Each step waits until both screens have reached the expected state
 * before comparing, so a difference in speed does not count as a difference in output.
 */
#include <gtest/gtest.h>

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
            // A failed ASSERT leaves only this step, not the calling test, so the steps after it
            // still run.
            ASSERT_TRUE(t->wait_until([&] { return shown(*t); }))
                << what << ", " << (t == &cemenu_ ? "cemenu" : "peer") << ":\n"
                << t->screen_text();
            // The condition can hold while output is still arriving; settling first keeps a
            // half-finished update out of the comparison.
            t->settle(50);
        }
        // The clock is taken out because the two programs may read it on either side of a second.
        EXPECT_EQ(
            first_difference(without_clock(screen_of(cemenu_)), without_clock(screen_of(peer_))),
            "")
            << what;
        EXPECT_EQ(peer_.cursor_row(), cemenu_.cursor_row()) << what;
        EXPECT_EQ(peer_.cursor_col(), cemenu_.cursor_col()) << what;
        EXPECT_EQ(peer_.cursor_visible(), cemenu_.cursor_visible()) << what;
        // The count runs from the start of the program, so a bell missed in one step shows in the
        // later ones too.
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
        // No keys are sent: the title has to appear by itself.
        both.step("the title", "", screens::title_shown);
        both.step("the main screen", " ", screens::main_screen_whole);
        // The menu is already waiting before this key, so the bell is what tells that the key was
        // handled.
        both.step("a key that is no letter", "x",
                  [](const PtyTerminal& t) { return t.bells() >= 1 && screens::menu_waiting(t); });
        both.step("a letter", "d",
                  [](const PtyTerminal& t) { return screens::confirming(t, "D"); });
        // The confirmation for D was on screen before this key as well, so the wait needs the
        // second bell.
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
