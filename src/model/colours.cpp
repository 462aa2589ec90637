#include "model/colours.h"

namespace cemenu {

Look look_of(int pc_foreground, int pc_background, int colours) {
    const bool fg_set = pc_foreground >= 0 && pc_foreground <= 15;
    const bool bg_set = pc_background >= 0 && pc_background <= 7;
    const bool bright = fg_set && (pc_foreground & 8) != 0;
    if (colours < 8) {
        // Black, and the white of the main screen, read as plain; the blue
        // bars and the title block turn to reverse video so they stay visible.
        const bool coloured_bg = bg_set && pc_background != 0 && pc_background != 7;
        return {-1, -1, bright, coloured_bg};
    }
    Look out{-1, -1, false, false};
    // A direct-colour terminal reads numbers past 7 as RGB values (15 is a
    // near-black blue), so there only 0-7 are palette colours.
    const bool bright_palette = colours >= 16 && colours <= 256;
    if (fg_set) {
        out.foreground = ansi_from_pc(pc_foreground & 7);
        if (bright) {
            if (bright_palette) {
                out.foreground += 8;
            } else {
                out.bold = true;
            }
        }
    }
    if (bg_set) out.background = ansi_from_pc(pc_background);
    return out;
}

}  // namespace cemenu
