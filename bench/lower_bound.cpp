/*
 * Works out a byte count for painting a screen, without sending anything. fewest_bytes() finds the
 * most common background and has paint_cost() price the screen on a default clear and, where it
 * differs, on that background. paint_cost() walks the cells in reading order, tracking the cursor
 * and the colours in force.
 */
#include "lower_bound.h"

#include <map>
#include <string>

namespace bench {
namespace {

using cemenu::pty::CellView;

std::size_t digits(int n) {
    return std::to_string(n).size();
}

// "\e[" params "m": each changed attribute is one parameter.
std::size_t colour_change(const CellView& from, const CellView& to) {
    std::size_t params = 0, length = 0;
    // Each parameter after the first also costs a semicolon.
    auto param = [&](int value) { length += (params++ ? 1 : 0) + digits(value); };
    // A space that is not reversed shows neither foreground nor bold, so changes in them are not
    // charged.
    const bool blank = to.glyph == " " && !to.reverse;
    if (!blank && (from.foreground != to.foreground || from.bold != to.bold)) {
        param(to.foreground < 0   ? 39
              : to.foreground < 8 ? 30 + to.foreground
                                  : 90 + to.foreground - 8);
        if (from.bold != to.bold) param(to.bold ? 1 : 22);
    }
    if (from.background != to.background) param(to.background < 0 ? 49 : 40 + to.background % 8);
    if (from.reverse != to.reverse) param(to.reverse ? 7 : 27);
    // The 3 are ESC, "[" and "m". From colour 4 to bold 7 the parameters are "37;1", so 3 + 4 = 7.
    return params == 0 ? 0 : 3 + length;
}

bool same_look(const CellView& a, const CellView& b) {
    return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold &&
           a.reverse == b.reverse;
}

std::size_t paint_cost(const cemenu::pty::PtyTerminal& t, int clear_background) {
    CellView pen{" ", -1, clear_background, false, false};
    std::size_t bytes = 0;
    // Clearing to background 4 costs 5 bytes for the colour and 4 for the erase, 9 in all.
    if (clear_background != -1)
        bytes += colour_change(CellView{" ", -1, -1, false, false}, pen) + 4;
    int cursor_row = 1, cursor_col = 1;
    for (int row = 1; row <= t.rows(); ++row) {
        for (int col = 1; col <= t.cols(); ++col) {
            const CellView c = t.cell(row, col);
            const bool free = c.glyph == " " && !c.reverse && c.background == clear_background;
            if (free) continue;
            if (row != cursor_row || col != cursor_col) {
                if (row == cursor_row) {
                    // A move by one column needs no number: 3 bytes, against 4 for a move by five.
                    bytes += 3 + (col - cursor_col > 1 ? digits(col - cursor_col) : 0);  // CUF
                } else if (col == 1 && row == cursor_row + 1) {
                    bytes += 2;  // CR LF
                } else {
                    bytes += 4 + digits(row) + digits(col);  // CUP
                }
            }
            if (!same_look(pen, c)) {
                bytes += colour_change(pen, c);
                pen = c;
            }
            // Bytes, not columns: a box-drawing character takes 3 in UTF-8.
            bytes += c.glyph.size();
            cursor_row = row;
            cursor_col = col + 1;
        }
    }
    return bytes;
}

}  // namespace

std::size_t fewest_bytes(const cemenu::pty::PtyTerminal& t) {
    std::map<int, int> backgrounds;
    for (int row = 1; row <= t.rows(); ++row) {
        for (int col = 1; col <= t.cols(); ++col) ++backgrounds[t.cell(row, col).background];
    }
    int common = -1;
    for (const auto& [bg, n] : backgrounds) {
        // On a tie the background met first, the lower number, stays.
        if (n > backgrounds[common]) common = bg;
    }
    const std::size_t plain = paint_cost(t, -1);
    return common == -1 ? plain : std::min(plain, paint_cost(t, common));
}

}  // namespace bench
