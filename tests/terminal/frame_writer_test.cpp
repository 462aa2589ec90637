// The frame writer's bytes, replayed through a real terminal emulator
// (libvterm), must leave every cell as the picture asked, on every kind of
// terminal entry, frame after frame.
#include "terminal/frame_writer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>

#include "harness/repeat_filter.h"
#include "model/cp437.h"
#include "terminal/capabilities.h"

namespace cemenu {
namespace {

class Emulator {
public:
    Emulator(int rows, int cols) : vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks callbacks = {
            nullptr, nullptr, nullptr, &Emulator::property, nullptr, nullptr, nullptr, nullptr};
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(const std::string& bytes, bool utf8) {
        vterm_set_utf8(vt_, utf8 ? 1 : 0);
        const std::string shown = repeats_.pass(bytes, utf8);
        vterm_input_write(vt_, shown.data(), shown.size());
    }
    // The cell as "glyph fg/bg bold reverse", to compare and print.
    std::string cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        std::string glyph;
        append_utf8(glyph, c.chars[0] == 0 ? U' ' : c.chars[0]);
        return describe(glyph, index(c.fg, true), index(c.bg, false), c.attrs.bold != 0,
                        c.attrs.reverse != 0);
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    bool cursor_visible() const { return cursor_visible_; }

    static std::string describe(const std::string& glyph, int fg, int bg, bool bold, bool rev) {
        return glyph + " " + std::to_string(fg) + "/" + std::to_string(bg) + (bold ? " bold" : "") +
               (rev ? " reverse" : "");
    }

private:
    static int index(const VTermColor& c, bool foreground) {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
        return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : 999;
    }
    static int property(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            static_cast<Emulator*>(user)->cursor_visible_ = value->boolean != 0;
        }
        return 1;
    }
    VTerm* vt_;
    VTermScreen* screen_;
    // Repeats drawn as xterm draws them (libvterm's own wrap early).
    harness::RepeatFilter repeats_{harness::RepeatFilter::Mode::drawn};
    bool cursor_visible_ = true;
};

// What the emulator should show for a picture's cell: outside UTF-8 the
// double box glyphs come out of the line-drawing set as single lines.
std::string expected(const ShownCell& cell, bool utf8, bool line_drawing) {
    char32_t glyph = cell.glyph;
    if (!utf8) {
        switch (glyph) {
            case U'╔':
                glyph = line_drawing ? U'┌' : U'+';
                break;
            case U'╗':
                glyph = line_drawing ? U'┐' : U'+';
                break;
            case U'═':
                glyph = line_drawing ? U'─' : U'-';
                break;
            case U'║':
                glyph = line_drawing ? U'│' : U'|';
                break;
            default:
                if (glyph >= 0x80) glyph = U'?';
        }
    }
    std::string text;
    append_utf8(text, glyph);
    return Emulator::describe(text, cell.look.foreground, cell.look.background, cell.look.bold,
                              cell.look.reverse);
}

// Pictures like the program's: runs of one glyph, box glyphs, text, a few
// looks, in a block centred in the window (the whole window unless
// given); each next picture changes a random part of the last.
class Pictures {
public:
    Pictures(int rows, int cols, int colours, unsigned seed, int block_rows = 0, int block_cols = 0)
        : picture_(rows, cols, (rows - (block_rows > 0 ? block_rows : rows)) / 2,
                   (cols - (block_cols > 0 ? block_cols : cols)) / 2,
                   block_rows > 0 ? block_rows : rows, block_cols > 0 ? block_cols : cols),
          colours_(colours),
          random_(seed) {}

    const WindowPicture& next(bool big_change) {
        const WindowPicture& p = picture_;
        const int changes = big_change ? p.block_rows * 3 : 1 + pick(6);
        for (int i = 0; i < changes; ++i) {
            const int row = p.top + pick(p.block_rows);
            const int col = p.left + pick(p.block_cols);
            const int length = 1 + pick(big_change ? p.block_cols : 12);
            const ShownCell cell{glyph(), look()};
            for (int c = col; c < std::min(p.block_end_col(), col + length); ++c) {
                picture_.at(row, c) = pick(4) == 0 ? ShownCell{U"AZ(r"[pick(4)], cell.look} : cell;
            }
        }
        picture_.cursor_row = p.top + pick(p.block_rows);
        picture_.cursor_col = p.left + pick(p.block_cols);
        picture_.cursor_visible = pick(2) == 0;
        return picture_;
    }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    char32_t glyph() {
        static constexpr char32_t kGlyphs[] = {U' ', U' ', U'╔', U'╗', U'═', U'║', U'x', U'é'};
        return kGlyphs[pick(8)];
    }
    Look look() {
        if (colours_ == 0) return Look{-1, -1, pick(2) == 0, pick(3) == 0};
        static constexpr std::int8_t kColours[] = {-1, 0, 4, 7, 15};
        Look look{kColours[pick(5)], kColours[pick(4)], false, false};
        if (look.foreground >= colours_) look = Look{7, look.background, true, false};
        return look;
    }

    WindowPicture picture_;
    int colours_;
    std::mt19937 random_;
};

TEST(FrameWriter, EveryFrameLeavesTheTerminalShowingThePicture) {
    struct Case {
        const char* term;
        bool utf8;
        int rows, cols;
        bool rep = true;                     // the terminal showed it repeats
        int block_rows = 0, block_cols = 0;  // 0: the whole window
        bool no_color = false;               // bold and reverse only, on a colour terminal
    };
    const Case cases[] = {
        {"xterm-256color", true, 25, 80},         // rep, bce, every move
        {"xterm-256color", true, 25, 80, false},  // in tmux, in mosh
        {"xterm-256color", false, 25, 80},        // the line-drawing set
        {"screen", true, 25, 80},                 // neither rep nor bce
        {"tmux-256color", true, 24, 80},
        {"linux", true, 30, 100},  // 8 colours, bce
        {"vt100", true, 25, 80},   // no colours: bold and reverse
        {"vt100", false, 25, 80},
        {"xterm", true, 25, 80},
        // The screen centred in a larger window: only the block is held,
        // the rest stays blank.
        {"xterm-256color", true, 40, 120, true, 25, 80},
        {"linux", true, 30, 100, true, 25, 80},
        {"screen", true, 24, 100, true, 24, 80},
        {"vt100", false, 30, 81, true, 25, 80},
        // Bold and reverse turned off one at a time (SGR 22, 27).
        {"linux", true, 25, 80, true, 0, 0, true},
        {"xterm-256color", true, 25, 80, true, 0, 0, true},
    };
    for (const Case& k : cases) {
        auto caps = capabilities_of(k.term);
        ASSERT_TRUE(caps.has_value()) << k.term;
        caps->quirks.rep = k.rep;
        FrameWriter writer(*caps, k.utf8);
        Emulator emulator(k.rows, k.cols);
        Pictures pictures(k.rows, k.cols, k.no_color ? 0 : caps->colours, 7, k.block_rows,
                          k.block_cols);
        const bool line_drawing = !caps->smacs.empty() && !caps->acsc.empty();
        for (int frame = 0; frame < 60; ++frame) {
            if (frame == 30) writer.forget();  // as after another program
            const WindowPicture& picture = pictures.next(frame % 10 == 0);
            const std::string bytes = writer.frame(picture, 0);
            emulator.feed(bytes, k.utf8);
            for (int row = 0; row < k.rows; ++row) {
                for (int col = 0; col < k.cols; ++col) {
                    ASSERT_EQ(emulator.cell(row, col),
                              expected(picture.at(row, col), k.utf8, line_drawing))
                        << k.term << (k.utf8 ? " UTF-8" : " not UTF-8") << ", frame " << frame
                        << ", row " << row << ", column " << col;
                }
            }
            // A terminal that cannot hide its cursor (vt100) always shows it.
            const bool can_hide = !caps->civis.empty();
            ASSERT_EQ(emulator.cursor_visible(), picture.cursor_visible || !can_hide)
                << k.term << frame;
            if (picture.cursor_visible) {
                ASSERT_EQ(emulator.cursor().row, picture.cursor_row) << k.term << frame;
                ASSERT_EQ(emulator.cursor().col, picture.cursor_col) << k.term << frame;
            }
        }
    }
}

std::string times(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

TEST(FrameWriter, ARunOfOneGlyphIsSentOnceAndRepeatedWhereTheTerminalCan) {
    // Row 3: 57 double lines; row 5: 30 x's.
    WindowPicture picture(25, 80);
    for (int col = 10; col < 67; ++col) picture.at(2, col) = ShownCell{U'═', Look{15, 4}};
    for (int col = 10; col < 40; ++col) picture.at(4, col) = ShownCell{U'x', Look{15, 4}};
    const std::string lines_repeated = "\x1b[3;11H\x1b[97;44m\xe2\x95\x90\x1b[56b";
    const std::string lines_written = "\x1b[3;11H\x1b[97;44m" + times("\xe2\x95\x90", 57);
    const std::string xs_repeated = "x\x1b[29b";
    const std::string xs_written = times("x", 30);
    struct Case {
        const char* what;
        const char* term;
        bool rep;  // the terminal showed it repeats any glyph
        std::string lines, xs;
    };
    const Case cases[] = {
        {"a terminal that showed it repeats", "xterm-256color", true, lines_repeated, xs_repeated},
        {"one that did not (tmux, screen, mosh)", "xterm-256color", false, lines_written,
         xs_written},
        {"an entry without rep", "screen", true, times("\xe2\x95\x90", 57), xs_written},
    };
    for (const Case& c : cases) {
        auto caps = capabilities_of(c.term);
        ASSERT_TRUE(caps.has_value()) << c.term;
        caps->quirks.rep = c.rep;
        FrameWriter writer(*caps, true);
        const std::string bytes = writer.frame(picture, 0);
        EXPECT_NE(bytes.find(c.lines), std::string::npos) << c.what << ": " << bytes;
        EXPECT_NE(bytes.find(c.xs), std::string::npos) << c.what << ": " << bytes;
        // Each run ends where it should (the colours are checked above).
        Emulator emulator(25, 80);
        emulator.feed(bytes, true);
        EXPECT_EQ(emulator.cell(2, 66).substr(0, 4), "═ ") << c.what;
        EXPECT_EQ(emulator.cell(2, 67).substr(0, 2), "  ") << c.what;
        EXPECT_EQ(emulator.cell(4, 39).substr(0, 2), "x ") << c.what;
        EXPECT_EQ(emulator.cell(4, 40).substr(0, 2), "  ") << c.what;
    }
}

// Where every pen string is an SGR, a change of pen is one SGR that turns
// off only what goes; elsewhere (vt100) sgr0 and the strings one by one.
TEST(FrameWriter, APenChangeIsOneSgrWhereTheTerminalTakesIt) {
    // Row 1: bold white on blue, then plain grey on black, then reverse
    // without colours, then plain again.
    WindowPicture picture(25, 80);
    const Look looks[] = {
        {7, 4, true, false}, {7, 0, false, false}, {-1, -1, false, true}, {-1, -1, false, false}};
    for (int col = 0; col < 4; ++col) picture.at(0, col) = ShownCell{U'x', looks[col]};
    struct Case {
        const char* term;
        std::string pens;  // what is written between the x's
    };
    const Case cases[] = {
        {"screen", "\x1b[37;44;1mx\x1b[22;40mx\x1b[39;49;7mx\x1b[27mx"},
        {"xterm-256color", "\x1b[37;44;1mx\x1b[22;40mx\x1b[39;49;7mx\x1b[27mx"},
        {"vt100", "\x1b[1mx\x1b[m\x0fx\x1b[m\x0f\x1b[7mx\x1b[m\x0fx"},
    };
    for (const Case& k : cases) {
        auto caps = capabilities_of(k.term);
        ASSERT_TRUE(caps.has_value()) << k.term;
        FrameWriter writer(*caps, true);
        const std::string bytes = writer.frame(picture, 0);
        EXPECT_NE(bytes.find(k.pens), std::string::npos) << k.term << ": " << bytes;
        Emulator emulator(25, 80);
        emulator.feed(bytes, true);
        for (int col = 0; col < 4; ++col) {
            const bool coloured = caps->colours > 0;
            EXPECT_EQ(emulator.cell(0, col),
                      Emulator::describe("x", coloured ? looks[col].foreground : -1,
                                         coloured ? looks[col].background : -1, looks[col].bold,
                                         looks[col].reverse))
                << k.term << ", column " << col;
        }
    }
}

TEST(FrameWriter, AnEntryWithoutBoldKeepsItsColoursWhenBoldComesAndGoes) {
    // screen.minitel1 has colours and SGR pens but no bold: bright white
    // on blue, grey on blue, grey on black, bright white on black.
    WindowPicture picture(25, 80);
    const Look looks[] = {
        {7, 4, true, false}, {7, 4, false, false}, {7, 0, false, false}, {7, 0, true, false}};
    for (int col = 0; col < 4; ++col) picture.at(0, col) = ShownCell{U'x', looks[col]};
    auto caps = capabilities_of("screen.minitel1");
    ASSERT_TRUE(caps.has_value());
    ASSERT_TRUE(caps->bold.empty());
    FrameWriter writer(*caps, true);
    const std::string bytes = writer.frame(picture, 0);
    EXPECT_NE(bytes.find("\x1b[37;44mxx\x1b[40mxx"), std::string::npos) << bytes;
    Emulator emulator(25, 80);
    emulator.feed(bytes, true);
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(emulator.cell(0, col),
                  Emulator::describe("x", 7, looks[col].background, false, false))
            << "column " << col;
    }
}

TEST(FrameWriter, AFrameThatChangesNothingSendsNothingButItsBeeps) {
    WindowPicture picture(25, 80);
    picture.at(5, 5) = ShownCell{U'x', Look{0, 7}};
    const auto caps = capabilities_of("xterm-256color");
    FrameWriter writer(*caps, true);
    writer.frame(picture, 0);
    EXPECT_EQ(writer.frame(picture, 0), "");
    EXPECT_EQ(writer.frame(picture, 3), "\a\a\a");
    picture.at(5, 6) = ShownCell{U'y', Look{0, 7}};
    EXPECT_EQ(writer.frame(picture, 0), "y");  // the cursor already stands there
}

// A big change can be painted over what is shown or on a cleared screen:
// both are worked out and the shorter goes out, whichever it is.
TEST(FrameWriter, OfTheTwoWaysToPaintABigChangeTheShorterIsSent) {
    auto caps = capabilities_of("xterm-256color");
    ASSERT_TRUE(caps.has_value());
    caps->quirks.rep = false;
    const Look grey{0, 7};
    WindowPicture text(25, 80);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            text.at(row, col) = ShownCell{static_cast<char32_t>(U'a' + (row * 7 + col) % 26),
                                          Look{static_cast<std::int8_t>(row % 2 == 0 ? 15 : 0), 4}};
        }
    }
    WindowPicture blank(25, 80);
    for (ShownCell& cell : blank.cells) cell = ShownCell{U' ', grey};
    blank.at(12, 40) = ShownCell{U'Q', grey};
    WindowPicture third_changed = text;
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 80; ++col) third_changed.at(row, col).glyph = U'y';
    }
    struct Case {
        const char* what;
        const WindowPicture& before;
        const WindowPicture& after;
        std::size_t at_most;  // the shorter way's bytes, with room; the other is far longer
    };
    const Case cases[] = {
        // A clear in grey and one glyph, against 25 rows erased one by one.
        {"most of it cleared", text, blank, 60},
        // Nine rows rewritten in place, against the whole screen again
        // after a clear (2,000 glyphs and their colours).
        {"a third of it rewritten", text, third_changed, 1200},
    };
    for (const Case& k : cases) {
        FrameWriter writer(*caps, true);
        Emulator emulator(25, 80);
        emulator.feed(writer.frame(k.before, 0), true);
        const std::string bytes = writer.frame(k.after, 0);
        EXPECT_LE(bytes.size(), k.at_most) << k.what << ": " << testing::PrintToString(bytes);
        emulator.feed(bytes, true);
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) {
                ASSERT_EQ(emulator.cell(row, col), expected(k.after.at(row, col), true, false))
                    << k.what << " at " << row << "," << col;
            }
        }
    }
}

// What a writer makes ahead while cemenu waits changes no byte of any
// frame after it: big changes, small ones, a window of another size,
// another program's turn.
TEST(FrameWriter, AWriterPreparedAheadSendsWhatAnUnpreparedOneSends) {
    struct Case {
        const char* term;
        bool utf8;
        int rows, cols, block_rows, block_cols;
    };
    const Case cases[] = {
        {"xterm-256color", true, 25, 80, 0, 0},
        {"xterm-256color", false, 40, 120, 25, 80},
        {"screen", true, 24, 80, 0, 0},
        {"vt100", false, 25, 80, 0, 0},
    };
    for (const Case& k : cases) {
        const auto caps = capabilities_of(k.term);
        ASSERT_TRUE(caps.has_value()) << k.term;
        FrameWriter prepared(*caps, k.utf8);
        FrameWriter plain(*caps, k.utf8);
        prepared.prepare();  // nothing shown yet: nothing to make
        Pictures pictures(k.rows, k.cols, caps->colours, 11, k.block_rows, k.block_cols);
        Pictures other_window(k.rows + 3, k.cols + 7, caps->colours, 12);
        for (int frame = 0; frame < 40; ++frame) {
            if (frame == 20) {
                prepared.forget();
                plain.forget();
            }
            const WindowPicture& picture =
                frame >= 25 && frame < 28 ? other_window.next(true) : pictures.next(frame % 3 == 1);
            if (frame % 5 == 1) prepared.prepare();
            ASSERT_EQ(prepared.frame(picture, frame % 4 == 0 ? 1 : 0),
                      plain.frame(picture, frame % 4 == 0 ? 1 : 0))
                << k.term << (k.utf8 ? " UTF-8" : "") << ", frame " << frame;
        }
    }
}

// Some terminals draw the cursor in the text colour of the cell under it,
// and keep only the background when erasing: the cell under a shown
// cursor is written, once, wherever erasing made it.
TEST(FrameWriter, TheCellUnderAShownCursorIsWrittenNotOnlyErased) {
    const auto caps = capabilities_of("xterm-256color");
    ASSERT_TRUE(caps->bce);
    FrameWriter writer(*caps, true);
    WindowPicture picture(25, 80);
    for (ShownCell& cell : picture.cells) cell = ShownCell{U' ', Look{0, 7}};
    picture.cursor_visible = true;
    picture.cursor_row = 19;
    picture.cursor_col = 56;
    const std::string first = writer.frame(picture, 0);
    // Cleared in the menu's grey, then the one blank written, then the
    // cursor back onto it.
    EXPECT_EQ(first.substr(first.size() - 10), "\x1b[20;57H \b") << testing::PrintToString(first);
    EXPECT_EQ(writer.frame(picture, 0), "");
    // Moved onto another erased cell: that one is written too.
    picture.cursor_row = 4;
    picture.cursor_col = 4;
    EXPECT_EQ(writer.frame(picture, 0), "\x1b[5;5H \b");
    // Hidden, nothing is written for it.
    picture.cursor_visible = false;
    picture.cursor_row = 10;
    EXPECT_EQ(writer.frame(picture, 0), "\x1b[?25l");
}

// Written into the last column, the cursor waits to wrap: a change of that
// same cell in the next frame must move it back first, or the glyph lands
// on the next row.
TEST(FrameWriter, ACellWrittenAgainAfterTheLastColumnIsNotWrapped) {
    const auto caps = capabilities_of("xterm-256color");
    ASSERT_TRUE(caps->am && caps->xenl);
    FrameWriter writer(*caps, true);
    Emulator emulator(25, 80);
    WindowPicture picture(25, 80);
    picture.at(5, 79) = ShownCell{U'a', Look{}};
    emulator.feed(writer.frame(picture, 0), true);
    picture.at(5, 79) = ShownCell{U'b', Look{}};
    emulator.feed(writer.frame(picture, 0), true);
    EXPECT_EQ(emulator.cell(5, 79), "b -1/-1");
    EXPECT_EQ(emulator.cell(6, 0), "  -1/-1");
}

// An SSH client may claim any size: what is written for the centred screen
// stays what the screen needs, however large the window.
// Two blank columns left of the block: from the top left corner after
// the clear, writing those blanks again is the cheapest move.
TEST(FrameWriter, AMoveOverCellsOutsideTheBlockWritesTheirBlanksAgain) {
    const auto caps = capabilities_of("xterm-256color");
    ASSERT_TRUE(caps.has_value());
    FrameWriter writer(*caps, true);
    WindowPicture picture(25, 84, 0, 2, 25, 80);
    picture.at(0, 2).glyph = U'x';
    const std::string bytes = writer.frame(picture, 0);
    EXPECT_NE(bytes.find(caps->clear_all + "  x"), std::string::npos) << bytes;
}

TEST(FrameWriter, AHugeWindowCostsWhatItsBlockCosts) {
    const auto caps = capabilities_of("xterm-256color");
    std::size_t first_bytes[2] = {0, 0};
    std::size_t next_bytes[2] = {0, 0};
    const int sizes[2] = {100, 65535};
    for (int i = 0; i < 2; ++i) {
        FrameWriter writer(*caps, true);
        Pictures pictures(sizes[i], sizes[i], caps->colours, 3, 25, 80);
        first_bytes[i] = writer.frame(pictures.next(true), 0).size();
        next_bytes[i] = writer.frame(pictures.next(false), 0).size();
    }
    // Only the cursor addresses grow by a digit or two a move.
    EXPECT_LT(first_bytes[1], first_bytes[0] + first_bytes[0] / 2);
    EXPECT_LT(next_bytes[1], next_bytes[0] + 200);
}

}  // namespace
}  // namespace cemenu
