// Copies the cell model into curses. curses keeps its own copy of what the
// terminal shows and sends only the cells that differ, so painting the
// whole model before every wait costs a copy in memory, not output.
#pragma once

#include "console/screen.h"

namespace cemenu {

class Painter {
public:
    explicit Painter(bool utf8);

    // Paints the model (or, in a window too small for it, a notice) into
    // curses' buffer and places the cursor. Nothing is sent yet.
    void paint(const Screen& screen);
    // Shows the cursor once the refresh has put the cells out.
    void after_update(const Screen& screen);
    // The next paint redraws the whole terminal, not only what changed.
    void invalidate() { invalidated_ = true; }
    bool window_too_small() const;

private:
    void paint_cells(const Screen& screen, int top, int left, int rows);
    void paint_notice();
    void set_cursor(bool visible);
    struct Look {
        unsigned attrs = 0;  // curses attr_t
        short pair = 0;
    };
    Look look_of(const Cell& cell);

    bool utf8_;
    bool invalidated_ = true;
    int cursor_shown_ = -1;  // what curses last set: -1 unknown
};

}  // namespace cemenu
