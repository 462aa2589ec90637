/*
 * Keeps the grid of cells, the cursor and the current colours, and turns writes into cell changes.
 * Each byte written is stored with the colours in force at that moment, so position and colours
 * must be set before the text they are for. Writing text and clearing are what change cells here,
 * and both mark the rows they touch. The picture functions only read the cells back as text.
 */
#include "model/screen.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "model/cp437.h"

namespace cemenu {

void Screen::set_position(int row, int col) {
    row_ = std::clamp(row, 1, kRows);
    col_ = std::clamp(col, 1, kCols);
}

void Screen::set_colours(int foreground, int background) {
    // The masks keep the foreground in 0-15 and the background in 0-7, so background 9 becomes 1.
    // Passing kUnsetColour gives 15 and 7, not unset.
    foreground_ = foreground & 15;
    background_ = background & 7;
}

// Rows are compared as bytes: a cell is its three bytes, nothing between.
static_assert(sizeof(Cell) == 3 && std::has_unique_object_representations_v<Cell>);

bool Screen::operator==(const Screen& other) const {
    return cells_ == other.cells_ && row_ == other.row_ && col_ == other.col_ &&
           foreground_ == other.foreground_ && background_ == other.background_ &&
           cursor_visible_ == other.cursor_visible_;
}

bool Screen::same_row(const Screen& other, int row) const {
    const std::size_t start = static_cast<std::size_t>(index(row, 1));
    return std::memcmp(&cells_[start], &other.cells_[start], kCols * sizeof(Cell)) == 0;
}

void Screen::put_text(std::string_view text) {
    // Text past column 80 is dropped: the screen neither wraps nor scrolls.
    if (!text.empty() && col_ <= kCols) rows_written_.set(static_cast<std::size_t>(row_ - 1));
    for (char c : text) {
        if (col_ <= kCols) {
            cells_[index(row_, col_)] =
                Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(foreground_),
                     static_cast<std::uint8_t>(background_)};
        }
        // Column 81 means the row is full: "abc" from column 79 fills 79 and 80, drops the c and
        // leaves 81, and later text is dropped until the cursor moves.
        col_ = std::min(col_ + 1, kCols + 1);
    }
}

void Screen::put_line(std::string_view text) {
    put_text(text);
    // A line end only moves the cursor: the rest of the row keeps what it
    // holds, since boxes drawn earlier share rows with later lines.
    row_ = std::min(row_ + 1, kRows);
    col_ = 1;
}

// The cursor stays where it is.
void Screen::clear() {
    rows_written_.set();
    cells_.fill(
        Cell{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)});
}

std::string Screen::text_at(int row, int col, int length) const {
    std::string out;
    // Cut at the right edge: column 78 with length 5 gives three characters.
    for (int c = col; c < col + length && c <= kCols; ++c)
        append_utf8(out, cp437_glyph(at(row, c).glyph));
    return out;
}

std::string Screen::row_text(int row) const {
    return text_at(row, 1, kCols);
}

std::string Screen::glyphs() const {
    std::string out;
    for (int row = 1; row <= kRows; ++row) {
        if (row > 1) out += '\n';
        out += row_text(row);
    }
    return out;
}

namespace {
std::string picture(const Screen& screen, std::uint8_t Cell::*field) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int row = 1; row <= kRows; ++row) {
        if (row > 1) out += '\n';
        for (int col = 1; col <= kCols; ++col) {
            // The unset test comes before the mask, which would turn 255 into 15 and show it as
            // 'f'.
            const std::uint8_t colour = screen.at(row, col).*field;
            out += colour == kUnsetColour ? '.' : kHex[colour & 15];
        }
    }
    return out;
}
}  // namespace

std::string Screen::foregrounds() const {
    return picture(*this, &Cell::foreground);
}
std::string Screen::backgrounds() const {
    return picture(*this, &Cell::background);
}

}  // namespace cemenu
