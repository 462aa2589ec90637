// PC text colours on a terminal. The PC palette numbers its colours with
// blue in bit 0 and red in bit 2; ANSI the other way round.
#pragma once

#include <cstdint>

namespace cemenu {

// 0-15 in PC order to 0-15 in ANSI order (1 blue -> 4, 4 red -> 1).
constexpr int ansi_from_pc(int pc) {
    return (pc & 0b1010) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

// Four bytes: the terminal's picture holds one a cell.
struct Look {
    std::int8_t foreground = -1;  // ANSI number (0-15), -1 for the terminal's default
    std::int8_t background = -1;
    bool bold = false;     // stands in for a bright foreground
    bool reverse = false;  // stands in for a coloured background on a mono terminal
    bool operator==(const Look&) const = default;
};

// How a PC colour pair shows on a terminal with `colours` colours (0 for
// none; over 256 for direct colour). Unset colours (above 15) stay the
// terminal's default.
Look look_of(int pc_foreground, int pc_background, int colours);

}  // namespace cemenu
