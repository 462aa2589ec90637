// Copies the cell model into curses. Only the cells that changed since the
// last paint are handed over, and curses sends only what differs from the
// terminal, so a key that changes one cell costs one cell.
#pragma once

#include <array>
#include <optional>

#include "model/screen.h"

namespace cemenu {

class Painter {
public:
    explicit Painter(bool utf8);

    // Paints the model (or, in a window too small for it, a notice) into
    // curses' buffer and places the cursor. Nothing is sent yet; a cursor
    // that goes away is hidden now, before the cells change.
    void paint(const Screen& screen);
    // After the refresh: a cursor that appears is shown only now, so it
    // never stands visible on a half-drawn screen.
    void after_update(const Screen& screen);
    // The next paint redraws the whole terminal, not only what changed.
    void invalidate() { invalidated_ = true; }
    bool window_too_small() const;

private:
    struct Look {
        unsigned attrs = 0;  // curses attr_t
        short pair = 0;
    };
    struct Placement {
        int top, left, rows;
        bool operator==(const Placement&) const = default;
    };

    void paint_cell(const Cell& cell, int y, int x);
    void paint_notice();
    void set_cursor(bool visible);
    const Look& look_of(const Cell& cell);

    bool utf8_;
    bool invalidated_ = true;
    int cursor_shown_ = -1;          // what curses last set: -1 unknown
    std::optional<Screen> painted_;  // what curses holds, if it holds the model
    std::optional<Placement> placement_;
    // One look a colour pair: 16 foregrounds and 8 backgrounds, and unset.
    std::array<std::optional<Look>, 17 * 9> looks_{};
};

}  // namespace cemenu
