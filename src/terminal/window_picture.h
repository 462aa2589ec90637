// What the terminal's window should show: the cells of one block (the
// 80x25 screen, or the notice) placed in a window of any size, in the
// terminal's own colours. Every cell outside the block is a blank in the
// terminal's default look, so only the block is stored: a window may be
// 65535 x 65535 cells, and what cemenu holds and does stays what the
// block needs.
#pragma once

#include <bitset>
#include <cassert>
#include <vector>

#include "model/colours.h"
#include "model/console.h"

namespace cemenu {

struct ShownCell {
    char32_t glyph = U' ';  // as the window shows it: a code point
    Look look;
    bool operator==(const ShownCell&) const = default;
};
// The pictures hold one a cell, three pictures a terminal.
static_assert(sizeof(ShownCell) == 8);

// Rows of a block that holds the screen, 0-based: which may have changed.
using BlockRows = std::bitset<kRows>;

struct WindowPicture {
    int rows = 0;  // the window
    int cols = 0;
    int top = 0;  // the block: where it starts, 0-based, and its size
    int left = 0;
    int block_rows = 0;
    int block_cols = 0;
    std::vector<ShownCell> cells;  // the block's, row by row
    int cursor_row = 0;            // 0-based, within the window
    int cursor_col = 0;
    bool cursor_visible = false;

    WindowPicture() = default;
    // A block that fills the window.
    WindowPicture(int r, int c) : WindowPicture(r, c, 0, 0, r, c) {}
    WindowPicture(int r, int c, int block_top, int block_left, int b_rows, int b_cols)
        : rows(r),
          cols(c),
          top(block_top),
          left(block_left),
          block_rows(b_rows),
          block_cols(b_cols),
          cells(static_cast<std::size_t>(b_rows) * static_cast<std::size_t>(b_cols)) {}

    bool in_block(int row, int col) const {
        return row >= top && row < top + block_rows && col >= left && col < left + block_cols;
    }
    int block_end_col() const { return left + block_cols; }
    // The same window, and the block in the same place.
    bool same_layout(const WindowPicture& other) const {
        return rows == other.rows && cols == other.cols && top == other.top && left == other.left &&
               block_rows == other.block_rows && block_cols == other.block_cols;
    }
    // Any cell of the window.
    const ShownCell& at(int row, int col) const {
        static const ShownCell kBlank{};
        return in_block(row, col) ? cells[index(row, col)] : kBlank;
    }
    // A cell of the block.
    ShownCell& at(int row, int col) {
        assert(in_block(row, col));
        return cells[index(row, col)];
    }

private:
    std::size_t index(int row, int col) const {
        return static_cast<std::size_t>(row - top) * static_cast<std::size_t>(block_cols) +
               static_cast<std::size_t>(col - left);
    }
};

}  // namespace cemenu
