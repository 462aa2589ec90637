#include "terminal/painter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/cp437.h"
#include "model/word_wrap.h"

namespace cemenu {
namespace {

// The notice, wrapped to the window so that it reads whole down to a
// window that holds one word a line; the cursor is hidden.
WindowPicture notice(int rows, int cols) {
    const std::string what = "cemenu needs a window of at least " + std::to_string(kCols) + " x " +
                             std::to_string(kMinRows) + ";";
    const std::string size =
        "this one is " + std::to_string(cols) + " x " + std::to_string(rows) + ".";
    std::vector<std::string> lines;
    std::size_t longest = 0;
    for (const std::string& sentence : {what, size}) {
        for (std::string& line : wrap_words(sentence, static_cast<std::size_t>(cols))) {
            longest = std::max(longest, line.size());
            lines.push_back(std::move(line));
        }
    }
    // The block holds the notice and no more, whatever the window's size.
    const int shown_rows = std::min(rows, static_cast<int>(lines.size()));
    WindowPicture picture(rows, cols, 0, 0, shown_rows, static_cast<int>(longest));
    for (int row = 0; row < shown_rows; ++row) {
        const std::string& line = lines[static_cast<std::size_t>(row)];
        for (int col = 0; col < static_cast<int>(line.size()); ++col) {
            // The notice is plain ASCII, so each byte is its own code point.
            picture.at(row, col).glyph =
                static_cast<unsigned char>(line[static_cast<std::size_t>(col)]);
        }
    }
    return picture;
}

// A cell the program never wrote holds what the console held at start: a
// PC console's blank, grey on black. Left to the terminal, it would show
// the theme's colours, white on a light one.
constexpr int kBlankForeground = 7;
constexpr int kBlankBackground = 0;

int shown_colour(std::uint8_t colour, int blank) {
    return colour == kUnsetColour ? blank : colour;
}

// Row `row` (1-based) of the screen into the picture's block.
void show_row(WindowPicture& picture, const Screen& screen, int row, int colours) {
    // A row shares a colour pair in runs: its look is worked out once a run.
    int last_foreground = -2, last_background = -2;
    Look look;
    ShownCell* shown = &picture.at(picture.top + row - 1, picture.left);
    for (int col = 1; col <= kCols; ++col, ++shown) {
        const Cell& cell = screen.at(row, col);
        shown->glyph = cp437_glyph(cell.glyph);
        if (cell.foreground != last_foreground || cell.background != last_background) {
            last_foreground = cell.foreground;
            last_background = cell.background;
            look = look_of(shown_colour(cell.foreground, kBlankForeground),
                           shown_colour(cell.background, kBlankBackground), colours);
        }
        shown->look = look;
    }
}

void place_cursor(WindowPicture& picture, const Screen& screen) {
    // A cursor on row 25 of a 24-row block is held to the last row: with top 0 that gives 0 + 24 -
    // 1 = 23.
    picture.cursor_row = picture.top + std::min(screen.row(), picture.block_rows) - 1;
    picture.cursor_col = picture.left + std::min(screen.col(), kCols) - 1;
    picture.cursor_visible = screen.cursor_visible();
}

}  // namespace

bool window_too_small(int rows, int cols) {
    return cols < kCols || rows < kMinRows;
}

WindowPicture picture_of(const Screen& screen, int rows, int cols, int colours) {
    if (window_too_small(rows, cols)) return notice(rows, cols);
    const int shown_rows = std::min(rows, kRows);
    // A 30 x 100 window gives top (30 - 25) / 2 = 2 and left (100 - 80) / 2 = 10; the odd row left
    // over falls below.
    const int top = (rows - shown_rows) / 2;
    const int left = (cols - kCols) / 2;
    WindowPicture picture(rows, cols, top, left, shown_rows, kCols);
    for (int row = 1; row <= shown_rows; ++row) show_row(picture, screen, row, colours);
    place_cursor(picture, screen);
    return picture;
}

BlockRows rows_that_differ(const Screen& before, const Screen& now) {
    return rows_that_differ(before, now, BlockRows().set());
}

BlockRows rows_that_differ(const Screen& before, const Screen& now, const BlockRows& written) {
    BlockRows rows;
    for (int row = 1; row <= kRows; ++row) {
        const auto i = static_cast<std::size_t>(row - 1);
        if (written.test(i) && !now.same_row(before, row)) rows.set(i);
    }
    return rows;
}

void update_picture(WindowPicture& picture, const Screen& screen, const BlockRows& rows,
                    int colours) {
    // Stops at the block's height, so a mark for row 25 is passed over when the block has 24 rows.
    for (int row = 1; row <= picture.block_rows; ++row) {
        if (rows.test(static_cast<std::size_t>(row - 1))) show_row(picture, screen, row, colours);
    }
    // Placed even when no row is marked, since the cursor can move or hide without a cell
    // changing.
    place_cursor(picture, screen);
}

}  // namespace cemenu
