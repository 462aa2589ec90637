#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/bound/fewest_bytes.h"
#include "bench/bound/replay.h"
#include "bench/bound/terminal_caps.h"

namespace bench {
namespace {

const TerminalCaps& xterm() {
    static const TerminalCaps caps = TerminalCaps::from_terminfo("xterm-256color");
    return caps;
}

// One row of text in one look, blanks as given.
Screen row_of(const std::string& text, int fg = -1, int bg = -1) {
    Screen s(1, static_cast<int>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        Cell& c = s.cells[i];
        c.glyph = std::string(1, text[i]);
        c.foreground = fg;
        c.background = bg;
    }
    return s;
}

// The search's answer, checked to paint the screen when replayed.
Painting painted(const Screen& target, const TerminalCaps& caps, const BoundRules& rules = {}) {
    Painting p = fewest_bytes(target, caps, rules);
    EXPECT_EQ(p.stream.size(), p.bytes);
    EXPECT_EQ(first_difference(target, replay(p.setup + p.stream, target.rows, target.cols)), "");
    return p;
}

TEST(FewestBytes, SmallScreensCostWhatTheCheapestStreamWrittenOutCosts) {
    struct Case {
        const char* what;
        Screen screen;
        const char* stream;
    };
    Screen coloured = row_of("x y", 1);
    Screen tabbed = row_of("a       b    ");
    Screen blue(2, 4);
    for (Cell& c : blue.cells) c.background = 4;
    Screen bold_then_not = row_of("ab", 1);
    bold_then_not.cells[0].bold = true;
    Screen erased = row_of("a" + std::string(39, ' '));
    for (int c = 1; c <= 30; ++c) erased.cells[static_cast<std::size_t>(c)].background = 4;
    Screen row_erased(3, 10);
    for (int c = 0; c < 5; ++c) row_erased.at(0, c).glyph = std::string(1, "hello"[c]);
    for (int c = 0; c < 10; ++c) row_erased.at(1, c).background = 4;
    Screen reversed = row_of("  ");
    reversed.cells[1].reverse = true;
    const Case cases[] = {
        // A blank between two letters is overwritten, not moved over.
        {"a blank between", row_of("a b"), "a b"},
        // The colour is set once; the blank in between shows only its
        // background, so the red pen paints it too.
        {"one colour, a blank", coloured, "\x1b[31mx y"},
        // Column 9 is the first tab stop.
        {"a tab stop", tabbed, "a\tb"},
        // bce: the background is set and the screen erased in it.
        {"a blue screen", blue, "\x1b[44m\x1b[J"},
        // Thirty blue cells after the letter, the rest as cleared: erasing
        // them is a byte shorter than a blank and a repeat.
        {"cells erased", erased, "a\x1b[44m\x1b[30X"},
        // A blue row under a plain one: down, back to its start, erase it in
        // blue.
        {"a row erased", row_erased, "hello\n\r\x1b[44m\x1b[K"},
        // Bold off by itself, the colour kept: shorter than a reset and
        // the colour again.
        {"bold, then not", bold_then_not, "\x1b[31;1ma\x1b[22mb"},
        // A reversed blank shows the foreground: it needs reverse video; the
        // blank before it is printed over rather than moved past.
        {"a reversed blank", reversed, " \x1b[7m "},
    };
    for (const Case& c : cases) {
        const Painting p = painted(c.screen, xterm());
        EXPECT_EQ(p.stream, c.stream) << c.what;
        EXPECT_EQ(p.bytes, std::string(c.stream).size()) << c.what;
    }
}

TEST(FewestBytes, ARunOfOneGlyphIsRepeatedWhereTheTerminalCan) {
    Screen line(1, 20);
    for (Cell& c : line.cells) c.glyph = "─";  // 3 bytes in UTF-8
    // The glyph once, then "ESC [ 19 b" for the other nineteen.
    EXPECT_EQ(painted(line, xterm()).stream, "─\x1b[19b");
    TerminalCaps no_repeat = xterm();
    no_repeat.rep.clear();
    EXPECT_EQ(painted(line, no_repeat).bytes, 60u);
}

TEST(FewestBytes, TheRulesSayWhetherRepeatsAndTheLineDrawingSetMayBeUsed) {
    // One row each; "─" is three bytes in UTF-8 and "q" in the DEC set.
    struct Case {
        const char* what;
        std::vector<const char*> glyphs;
        BoundRules rules;
        const char* stream;
    };
    const std::vector<const char*> rule(20, "─");
    const Case cases[] = {
        {"a rule, repeated", rule, {Repeat::after_any_glyph, false}, "─\x1b[19b"},
        // Repeats after plain characters only: a rule is sent whole (60
        // bytes), letters are repeated.
        {"a rule, ASCII repeated", rule, {Repeat::after_ascii_only, false}, nullptr},
        {"letters, ASCII repeated",
         std::vector<const char*>(20, "x"),
         {Repeat::after_ascii_only, false},
         "x\x1b[19b"},
        // In the set, out of it at the end: 3 + 20 + 3 bytes, not 60.
        {"a rule in the DEC set", rule, {Repeat::never, true}, "\x1b(0qqqqqqqqqqqqqqqqqqqq\x1b(B"},
        // A repeat is shorter than a switch and back.
        {"a rule, both allowed", rule, {Repeat::after_any_glyph, true}, "─\x1b[19b"},
        // Capitals read the same in the set ...
        {"a capital between",
         {"─", "─", "A", "─", "─"},
         {Repeat::never, true},
         "\x1b(0qqAqq\x1b(B"},
        // ... small letters do not, and switching twice more costs more.
        {"a small letter between", {"─", "─", "a", "─", "─"}, {Repeat::never, true}, "──a──"},
        // The set has no double lines.
        {"a double rule", std::vector<const char*>(20, "═"), {Repeat::never, true}, nullptr},
    };
    for (const Case& c : cases) {
        Screen s(1, static_cast<int>(c.glyphs.size()));
        for (std::size_t i = 0; i < c.glyphs.size(); ++i) s.cells[i].glyph = c.glyphs[i];
        const Painting p = painted(s, xterm(), c.rules);
        if (c.stream != nullptr) {
            EXPECT_EQ(p.stream, c.stream) << c.what;
        } else {
            EXPECT_EQ(p.bytes, 60u) << c.what;
        }
    }
}

TEST(FewestBytes, WithoutBceAColouredBackgroundIsPrintedNotErased) {
    Screen blue(2, 4);
    for (Cell& c : blue.cells) c.background = 4;
    TerminalCaps no_bce = xterm();
    no_bce.erase_in_colour = false;
    no_bce.rep.clear();
    // The colour, then eight blanks: the end of the first row wraps.
    EXPECT_EQ(painted(blue, no_bce).stream, "\x1b[44m        ");
}

TEST(FewestBytes, AColourChangeAfterABlankIsReallySent) {
    // Red text, blanks, blue text, on a grey background: each colour must
    // be sent where it starts, whatever the blanks between were painted in.
    Screen s(2, 12);
    const std::string rows[] = {"ab   cd     ", "   ef    gh "};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 12; ++c) {
            Cell& cell = s.at(r, c);
            cell.glyph = std::string(1, rows[r][static_cast<std::size_t>(c)]);
            cell.background = 7;
            cell.foreground = c < 6 ? 1 : 4;
            cell.bold = c >= 9;
        }
    }
    const Painting p = painted(s, xterm());
    // A plain writer, cell by cell with the look of each: the search may
    // only do better.
    std::string plain;
    for (int r = 0; r < 2; ++r) {
        plain += "\x1b[" + std::to_string(r + 1) + ";1H";
        for (int c = 0; c < 12; ++c) {
            const Cell& cell = s.at(r, c);
            plain += "\x1b[0;3" + std::to_string(cell.foreground) + ";47" +
                     (cell.bold ? ";1m" : "m") + cell.glyph;
        }
    }
    ASSERT_EQ(first_difference(s, replay(plain, 2, 12)), "");
    EXPECT_LT(p.bytes, plain.size());
}

TEST(FewestBytes, AScreenTheTerminalCannotShowIsRefused) {
    Screen s = row_of("x", 200);
    EXPECT_THROW(fewest_bytes(s, TerminalCaps::from_terminfo("vt100")), std::runtime_error);
}

}  // namespace
}  // namespace bench
