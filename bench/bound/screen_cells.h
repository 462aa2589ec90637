// A screen as the user sees it: a glyph and its look in every cell.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Cell {
    std::string glyph = " ";  // UTF-8, one column wide; " " for an empty cell
    int foreground = -1;      // palette index, -1 for the terminal's default
    int background = -1;
    bool bold = false;
    bool reverse = false;
};

struct Screen {
    int rows = 0, cols = 0;
    std::vector<Cell> cells;  // in reading order

    Screen() = default;
    Screen(int r, int c) : rows(r), cols(c), cells(static_cast<std::size_t>(r * c)) {}
    Cell& at(int row, int col) { return cells[static_cast<std::size_t>(row * cols + col)]; }
    const Cell& at(int row, int col) const {
        return cells[static_cast<std::size_t>(row * cols + col)];
    }
};

// A blank that is not in reverse video shows only its background: its
// foreground and boldness cannot be seen, so they need not match.
inline bool plain_blank(const Cell& c) {
    return c.glyph == " " && !c.reverse;
}

inline bool shows_same(const Cell& want, const Cell& got) {
    if (plain_blank(want)) return plain_blank(got) && want.background == got.background;
    return want.glyph == got.glyph && want.foreground == got.foreground &&
           want.background == got.background && want.bold == got.bold &&
           want.reverse == got.reverse;
}

}  // namespace bench
