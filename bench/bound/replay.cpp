/*
 * Plays a byte stream through a fresh libvterm and reads its cells back into a Screen, folding
 * each colour to one int so that plain equality can compare them. first_difference then walks two
 * Screens in reading order and stops at the first cell that shows_same rejects.
 */
#include "bench/bound/replay.h"

#include <vterm.h>

#include <memory>
#include <stdexcept>

#include "model/cp437.h"

namespace bench {
namespace {

int colour_index(const VTermColor& c, bool foreground) {
    // The default test comes first because libvterm marks a default with a flag on top of an
    // indexed or RGB colour.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    // Starting at 1000 keeps direct colours clear of palette indices, which end at 255: RGB 0,0,1
    // gives 1001, not 1.
    return 1000 + (c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue);
}

std::string describe(const Cell& c) {
    return "'" + c.glyph + "' fg " + std::to_string(c.foreground) + " bg " +
           std::to_string(c.background) + (c.bold ? " bold" : "") + (c.reverse ? " reverse" : "");
}

}  // namespace

Screen replay(const std::string& stream, int rows, int cols) {
    std::unique_ptr<VTerm, void (*)(VTerm*)> vt(vterm_new(rows, cols), vterm_free);
    if (!vt) throw std::runtime_error("libvterm: no terminal");
    vterm_set_utf8(vt.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(vt.get());
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt.get(), stream.data(), stream.size());
    Screen out(rows, cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            VTermScreenCell v{};
            vterm_screen_get_cell(screen, VTermPos{r, c}, &v);
            Cell& cell = out.at(r, c);
            cell.glyph.clear();
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && v.chars[i] != 0; ++i)
                cemenu::append_utf8(cell.glyph, static_cast<char32_t>(v.chars[i]));
            // libvterm holds no characters for an erased cell; as a space, it compares equal to a
            // printed blank.
            if (cell.glyph.empty()) cell.glyph = " ";
            cell.foreground = colour_index(v.fg, true);
            cell.background = colour_index(v.bg, false);
            cell.bold = v.attrs.bold != 0;
            cell.reverse = v.attrs.reverse != 0;
        }
    }
    return out;
}

std::string first_difference(const Screen& want, const Screen& got) {
    // Checked first, since the loops index `got` by the size of `want`.
    if (want.rows != got.rows || want.cols != got.cols) return "the sizes differ";
    for (int r = 0; r < want.rows; ++r) {
        for (int c = 0; c < want.cols; ++c) {
            if (!shows_same(want.at(r, c), got.at(r, c))) {
                return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                       ": wanted " + describe(want.at(r, c)) + ", got " + describe(got.at(r, c));
            }
        }
    }
    return {};
}

}  // namespace bench
