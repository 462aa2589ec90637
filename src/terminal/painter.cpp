#include "terminal/painter.h"

#include <algorithm>
#include <string>

#include "model/cp437.h"
#include "model/failure_notice.h"

namespace cemenu {
namespace {

// The notice, wrapped to the window so that it reads whole down to a
// window that holds one word a line; the cursor is hidden.
WindowPicture notice(int rows, int cols) {
    WindowPicture picture(rows, cols);
    const std::string what = "cemenu needs a window of at least " + std::to_string(kCols) + " x " +
                             std::to_string(kMinRows) + ";";
    const std::string size =
        "this one is " + std::to_string(cols) + " x " + std::to_string(rows) + ".";
    int row = 0;
    for (const std::string& sentence : {what, size}) {
        for (const std::string& line : wrap_words(sentence, static_cast<std::size_t>(cols))) {
            if (row >= rows) return picture;
            for (int col = 0; col < static_cast<int>(line.size()); ++col) {
                picture.at(row, col).glyph =
                    static_cast<unsigned char>(line[static_cast<std::size_t>(col)]);
            }
            ++row;
        }
    }
    return picture;
}

}  // namespace

bool window_too_small(int rows, int cols) {
    return cols < kCols || rows < kMinRows;
}

WindowPicture picture_of(const Screen& screen, int rows, int cols, int colours) {
    if (window_too_small(rows, cols)) return notice(rows, cols);
    WindowPicture picture(rows, cols);
    const int shown_rows = std::min(rows, kRows);
    const int top = (rows - shown_rows) / 2;
    const int left = (cols - kCols) / 2;
    // Whole rows share a colour pair: its look is worked out once a run.
    int last_foreground = -2, last_background = -2;
    TerminalColour look;
    for (int row = 1; row <= shown_rows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const Cell& cell = screen.at(row, col);
            ShownCell& shown = picture.at(top + row - 1, left + col - 1);
            shown.glyph = cp437_glyph(cell.glyph);
            if (cell.foreground != last_foreground || cell.background != last_background) {
                last_foreground = cell.foreground;
                last_background = cell.background;
                look = terminal_colour(cell.foreground, cell.background, colours);
            }
            shown.look = look;
        }
    }
    picture.cursor_row = top + std::min(screen.row(), shown_rows) - 1;
    picture.cursor_col = left + std::min(screen.col(), kCols) - 1;
    picture.cursor_visible = screen.cursor_visible();
    return picture;
}

}  // namespace cemenu
