#include "terminal/painter.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "model/colours.h"
#include "model/cp437.h"

namespace cemenu {
namespace {

constexpr int kMinRows = 24;

// Outside UTF-8 the box glyphs come from the terminal's line-drawing set
// (curses falls back to + - | where the terminal has none).
chtype line_drawing(std::uint8_t glyph) {
    switch (glyph) {
        case 186:
            return ACS_VLINE;
        case 196:
        case 205:
            return ACS_HLINE;
        case 201:
            return ACS_ULCORNER;
        case 187:
            return ACS_URCORNER;
        case 200:
            return ACS_LLCORNER;
        case 188:
            return ACS_LRCORNER;
        default:
            return (glyph >= 0x20 && glyph < 0x7F) ? glyph : '?';
    }
}

}  // namespace

Painter::Painter(bool utf8) : utf8_(utf8) {}

bool Painter::window_too_small() const {
    return COLS < kCols || LINES < kMinRows;
}

const Painter::Look& Painter::look_of(const Cell& cell) {
    const int fg = cell.foreground > 15 ? 16 : cell.foreground;
    const int bg = cell.background > 7 ? 8 : cell.background;
    std::optional<Look>& cached = looks_[static_cast<std::size_t>(fg * 9 + bg)];
    if (!cached) {
        const TerminalColour colour =
            terminal_colour(cell.foreground, cell.background, has_colors() ? COLORS : 0);
        Look look;
        if (colour.bold) look.attrs |= A_BOLD;
        if (colour.reverse) look.attrs |= A_REVERSE;
        if (has_colors() && (colour.foreground != -1 || colour.background != -1)) {
            look.pair =
                static_cast<short>(std::max(0, alloc_pair(colour.foreground, colour.background)));
        }
        cached = look;
    }
    return *cached;
}

void Painter::paint(const Screen& screen) {
    if (invalidated_) {
        // Forget what the terminal shows: the next refresh redraws it all,
        // outside the 80x25 area too.
        erase();
        clearok(curscr, TRUE);
        invalidated_ = false;
        cursor_shown_ = -1;
        painted_.reset();
    }
    if (window_too_small()) {
        paint_notice();
        return;
    }
    // An 80x24 window drops row 25, which only ever holds blanks.
    const int rows = std::min(LINES, kRows);
    const Placement placement{(LINES - rows) / 2, (COLS - kCols) / 2, rows};
    if (placement_ != placement) {
        erase();
        painted_.reset();
        placement_ = placement;
    }
    for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const Cell& cell = screen.at(row, col);
            if (painted_ && painted_->at(row, col) == cell) continue;
            paint_cell(cell, placement.top + row - 1, placement.left + col - 1);
        }
    }
    painted_ = screen;

    const int row = std::min(screen.row(), rows);
    const int col = std::min(screen.col(), kCols);
    move(placement.top + row - 1, placement.left + col - 1);
    if (!screen.cursor_visible()) set_cursor(false);
}

void Painter::paint_cell(const Cell& cell, int y, int x) {
    const Look& look = look_of(cell);
    if (utf8_) {
        wchar_t text[2] = {static_cast<wchar_t>(cp437_glyph(cell.glyph)), L'\0'};
        cchar_t cc;
        setcchar(&cc, text, look.attrs, look.pair, nullptr);
        // The last cell of the window moves the cursor off it and reports
        // an error; the cell is written all the same.
        mvadd_wch(y, x, &cc);
    } else {
        mvaddch(y, x, line_drawing(cell.glyph) | look.attrs | COLOR_PAIR(look.pair));
    }
}

void Painter::after_update(const Screen& screen) {
    if (window_too_small()) return;
    if (screen.cursor_visible()) set_cursor(true);
}

void Painter::set_cursor(bool visible) {
    const int wanted = visible ? 1 : 0;
    if (cursor_shown_ == -1) {
        // curses skips a curs_set it thinks is already in force; after a
        // child program the terminal may think otherwise, so say it twice.
        curs_set(1 - wanted);
    } else if (cursor_shown_ == wanted) {
        return;
    }
    curs_set(wanted);
    cursor_shown_ = wanted;
}

void Painter::paint_notice() {
    erase();
    painted_.reset();
    placement_.reset();
    const std::string first = "cemenu needs a window of at least " + std::to_string(kCols) + " x " +
                              std::to_string(kMinRows) + ";";
    const std::string second =
        "this one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".";
    attrset(A_NORMAL);
    mvaddnstr(0, 0, first.c_str(), COLS);
    if (LINES > 1) mvaddnstr(1, 0, second.c_str(), COLS);
    set_cursor(false);
}

}  // namespace cemenu
