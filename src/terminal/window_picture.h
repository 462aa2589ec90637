// What the terminal's window should show, cell by cell: the 80x25 model
// placed in a window of any size, in the terminal's own colours.
#pragma once

#include <vector>

#include "model/colours.h"

namespace cemenu {

using Look = TerminalColour;

struct ShownCell {
    char32_t glyph = U' ';  // as the window shows it: a code point
    Look look;
    bool operator==(const ShownCell&) const = default;
};

struct WindowPicture {
    int rows = 0;
    int cols = 0;
    std::vector<ShownCell> cells;  // rows x cols, row by row, 0-based
    int cursor_row = 0;            // 0-based, within the window
    int cursor_col = 0;
    bool cursor_visible = false;

    WindowPicture() = default;
    WindowPicture(int r, int c)
        : rows(r), cols(c), cells(static_cast<std::size_t>(r) * static_cast<std::size_t>(c)) {}
    ShownCell& at(int row, int col) { return cells[index(row, col)]; }
    const ShownCell& at(int row, int col) const { return cells[index(row, col)]; }

private:
    std::size_t index(int row, int col) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) +
               static_cast<std::size_t>(col);
    }
};

}  // namespace cemenu
