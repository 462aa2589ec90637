// The 80x25 screen as cells: the one model of what the console shows.
// Both consoles write here; the terminal copies it out when it flushes.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/console.h"

namespace cemenu {

// A colour the program never set: the cell shows in whatever colours the
// terminal had, as the console held it before the program wrote there.
inline constexpr std::uint8_t kUnsetColour = 0xFF;

struct Cell {
    std::uint8_t glyph = ' ';  // code page 437
    std::uint8_t foreground = kUnsetColour;
    std::uint8_t background = kUnsetColour;
    bool operator==(const Cell&) const = default;
};

class Screen {
public:
    void set_position(int row, int col);
    void set_colours(int foreground, int background);
    void put_text(std::string_view text);
    void put_line(std::string_view text);
    void clear();
    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }

    int row() const { return row_; }
    // One past the last column (81) after a write that ends at column 80.
    int col() const { return col_; }
    bool cursor_visible() const { return cursor_visible_; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
    // The same cells, cursor and colours; which rows were written is not
    // what the screen shows.
    bool operator==(const Screen& other) const;

    // The rows (0-based) written since they were last forgotten: a key
    // writes a row or two, and only those need comparing with what the
    // terminal was last shown. Every change to a cell marks its row.
    const std::bitset<kRows>& rows_written() const { return rows_written_; }
    void forget_rows_written() { rows_written_.reset(); }
    // Whether row `row` (1-based) holds the same cells in both.
    bool same_row(const Screen& other, int row) const;

    // Pictures for tests, one line a row joined by newlines: the glyphs in
    // UTF-8, and the foreground and background of each cell as a hex digit
    // ('.' for a colour never set).
    std::string glyphs() const;
    std::string foregrounds() const;
    std::string backgrounds() const;
    std::string row_text(int row) const;
    // `length` cells of `row` from `col` on, in UTF-8.
    std::string text_at(int row, int col, int length) const;

private:
    static int index(int row, int col) { return (row - 1) * kCols + (col - 1); }

    std::array<Cell, kRows * kCols> cells_{};
    int row_ = 1;
    int col_ = 1;
    int foreground_ = kUnsetColour;
    int background_ = kUnsetColour;
    bool cursor_visible_ = true;
    std::bitset<kRows> rows_written_;
};

}  // namespace cemenu
