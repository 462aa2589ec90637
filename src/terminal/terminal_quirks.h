// What cemenu trusts the terminal at the far end with: one decision, from
// what its terminfo entry says, what the environment tells (a multiplexer
// in between, NO_COLOR) and what the terminal itself answered. An entry
// describes its namesake; a multiplexer, mosh or a forced TERM draws
// otherwise, and only the terminal's answers come from the one that draws.
#pragma once

#include <optional>

#include "model/key_reader.h"
#include "terminal/capabilities.h"

namespace cemenu {

struct FarEnd {
    bool in_screen = false;  // STY: GNU screen draws
    bool in_tmux = false;    // TMUX: tmux draws
    bool no_color = false;   // NO_COLOR set and not empty
    // Whether a glyph and one repeat moved the cursor two cells; nothing
    // until the terminal answered.
    std::optional<bool> repeats_any_glyph;
    // The first number of its secondary device attributes: 83 is GNU
    // screen, 84 tmux; nothing until it answered.
    std::optional<int> device_kind;
    // Its second number, the version: mosh's server answers 1;10.
    std::optional<int> device_version;
};

// What STY, TMUX and NO_COLOR say, before the terminal has answered.
FarEnd far_end_from_environment();

// Whether tmux, or GNU screen, draws: by the environment or the answer.
bool tmux_draws(const FarEnd& far_end);
bool screen_draws(const FarEnd& far_end);

// The quirks flags for `entry` at `far_end`; the one place they are set.
Quirks decide_quirks(const Capabilities& entry, const FarEnd& far_end);

// The question that tells the quirks apart, and what its answers mean.
// Written in the alternate screen before the first frame, which paints
// over it: a glyph and one repeat on row 2 (an answer from row 1 could
// read as a modified F3), a request for the secondary device attributes,
// then for the cursor's position, which every ANSI terminal answers last.
class TerminalQuestion {
public:
    // Empty when there is nothing to ask, or no room to ask it.
    static std::string bytes(const Capabilities& entry, const FarEnd& far_end, bool utf8, int rows,
                             int cols);
    // Takes one answer into `far_end`. True when it was the cursor's
    // position, the last answer.
    static bool hear(const TerminalAnswer& answer, FarEnd& far_end);
};

}  // namespace cemenu
