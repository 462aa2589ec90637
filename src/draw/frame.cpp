#include "draw/frame.h"

#include <string>

#include "model/cp437.h"

namespace cemenu {

// The order of writes matters: boxes are stacked, and later writes must
// cover earlier ones where they overlap. The line ends only move the
// cursor (a line end never erases), and none follows the bottom row.
void FRAME(Console& console, int left, int right, int top, int bottom) {
    console.SETPOS(top, left);
    console.PUTLINE(std::string(1, glyph::kTopLeft));
    console.SETPOS(top, right);
    console.PUTLINE(std::string(1, glyph::kTopRight));

    console.SETPOS(bottom, left);
    console.PUTTEXT(std::string(1, glyph::kBottomLeft));
    console.SETPOS(bottom, right);
    console.PUTTEXT(std::string(1, glyph::kBottomRight));

    const std::string side(1, glyph::kVertical);
    for (int row = top + 1; row <= bottom - 1; ++row) {
        console.SETPOS(row, left);
        console.PUTTEXT(side);
        console.SETPOS(row, right);
        console.PUTTEXT(side);
    }

    const std::string run(static_cast<std::size_t>(right - left - 1), glyph::kHorizontal);
    console.SETPOS(top, left + 1);
    console.PUTLINE(run);
    console.SETPOS(bottom, left + 1);
    console.PUTTEXT(run);
}

}  // namespace cemenu
