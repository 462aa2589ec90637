/*
 * Copies the emulator's cells into a Screen and gives the fewest bytes for it, running the costly
 * proof only for a key not met before. Both caches live as long as the ScreenBounds object.
 */
#include "screen_bounds.h"

namespace bench {

Screen screen_of(const cemenu::pty::PtyTerminal& t) {
    Screen s(t.rows(), t.cols());
    for (int r = 0; r < t.rows(); ++r) {
        for (int c = 0; c < t.cols(); ++c) {
            // cell() counts rows and columns from 1, Screen from 0.
            const cemenu::pty::CellView v = t.cell(r + 1, c + 1);
            s.at(r, c) = Cell{v.glyph, v.foreground, v.background, v.bold, v.reverse};
        }
    }
    return s;
}

Screen without_clock(Screen s) {
    // A screen of one row has no clock row and is returned as it came. In the clock's columns
    // 12:34 and 12:35 both become 00:00.
    for (int col = 0; col < s.cols && s.rows > 1; ++col) {
        Cell& c = s.at(1, col);
        if ((col < 10 || col >= 69) && c.glyph.size() == 1 && c.glyph[0] >= '0' &&
            c.glyph[0] <= '9')
            c.glyph = "0";
    }
    return s;
}

std::size_t ScreenBounds::of(const cemenu::pty::PtyTerminal& t, const std::string& term,
                             const BoundRules& rules) {
    return of(screen_of(t), term, rules);
}

std::size_t ScreenBounds::of(const Screen& screen, const std::string& term,
                             const BoundRules& rules) {
    // A rule added to BoundRules that changes the count must go into this key too, or a count
    // cached under other rules would be returned.
    std::string key = term + " rep " + std::to_string(static_cast<int>(rules.repeat)) +
                      (rules.line_drawing ? " dec" : "") + "\n";
    for (const Cell& c : screen.cells) {
        key += c.glyph + "," + std::to_string(c.foreground) + "," + std::to_string(c.background) +
               (c.bold ? "b" : "") + (c.reverse ? "r" : "") + ";";
    }
    auto found = known_.find(key);
    if (found != known_.end()) return found->second;
    auto caps = caps_.find(term);
    if (caps == caps_.end()) caps = caps_.emplace(term, TerminalCaps::from_terminfo(term)).first;
    const std::size_t bytes = proven_fewest_bytes(screen, caps->second, rules).bytes;
    known_.emplace(key, bytes);
    return bytes;
}

}  // namespace bench
