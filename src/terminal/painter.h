// Decides what the window shows for the cell model: the 80x25 screen
// centred in a larger window, an 80x24 window without row 25 (which only
// ever holds blanks), or, in a window too small for it, a notice.
#pragma once

#include "model/screen.h"
#include "terminal/window_picture.h"

namespace cemenu {

inline constexpr int kMinRows = 24;

bool window_too_small(int rows, int cols);

// `colours` is what the terminal has (0 for none, over 256 for direct).
WindowPicture picture_of(const Screen& screen, int rows, int cols, int colours);

// The rows whose cells differ between two screens; given the rows written
// since `before`, only those are compared.
BlockRows rows_that_differ(const Screen& before, const Screen& now);
BlockRows rows_that_differ(const Screen& before, const Screen& now, const BlockRows& written);
// Brings a picture that picture_of made for this window and these colours
// up to `screen`, where it differs only in `rows` and the cursor: a key
// changes a row or two, and the rest need not be worked out again.
void update_picture(WindowPicture& picture, const Screen& screen, const BlockRows& rows,
                    int colours);

}  // namespace cemenu
