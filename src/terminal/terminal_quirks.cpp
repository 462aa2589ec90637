#include "terminal/terminal_quirks.h"

#include <algorithm>
#include <cstdlib>

#include "model/cp437.h"

namespace cemenu {
namespace {

constexpr int kScreenDevice = 83;
constexpr int kTmuxDevice = 84;
// mosh's server answers as a VT220 of version 10.
constexpr int kMoshDevice = 1;
constexpr int kMoshVersion = 10;
// Where the probe's glyph goes (0-based; the answer counts from 1).
constexpr int kProbeRow = 1;
constexpr int kProbeCol = 0;

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Cursor addressing by ECMA-48: the terminal understands the questions.
bool ansi(const Capabilities& entry) {
    return entry.cup.rfind("\x1b[", 0) == 0;
}

// Pen changes join into one SGR, with 22 bold and 27 reverse off, which
// no terminfo string carries, on an entry with colours whose pen strings
// are SGRs and whose default colours are 39 and 49. A VT100 knows neither
// 22 nor 27, nor do the consoles whose entries set white on black for the
// default colours (DOS ANSI.SYS, SCO) or reset everything (Sun).
bool sgr_joins(const Capabilities& entry) {
    return entry.colours >= 8 && entry.pen_in_sgr &&
           (entry.op == "\x1b[39;49m" || entry.op == "\x1b[49;39m");
}

bool can_repeat(const Capabilities& entry) {
    return !repeat_tail(entry.rep, 2).empty();
}

}  // namespace

FarEnd far_end_from_environment() {
    FarEnd far_end;
    far_end.in_screen = set("STY");
    far_end.in_tmux = set("TMUX");
    far_end.no_color = set("NO_COLOR");
    return far_end;
}

bool tmux_draws(const FarEnd& far_end) {
    return far_end.in_tmux || far_end.device_kind == kTmuxDevice;
}

bool screen_draws(const FarEnd& far_end) {
    return far_end.in_screen || far_end.device_kind == kScreenDevice;
}

Quirks decide_quirks(const Capabilities& entry, const FarEnd& far_end) {
    const bool screen = screen_draws(far_end);
    const bool tmux = tmux_draws(far_end);
    Quirks q;
    // Only what the terminal did counts: tmux repeats only ASCII, screen
    // and mosh nothing, whatever TERM says.
    q.rep = can_repeat(entry) && far_end.repeats_any_glyph == true;
    // GNU screen erases in the default background, whatever TERM says.
    q.bce = entry.bce && !screen;
    q.colours = far_end.no_color ? 0 : entry.colours;
    // A program that leaves G0 as the line-drawing set would turn the
    // menu's letters into lines; only some entries' sgr0 sets it back.
    q.reset_charset = ansi(entry) && entry.sgr0.find("\x1b(B") == std::string::npos;
    q.sgr0_ends_line_drawing =
        !entry.rmacs.empty() && entry.sgr0.find(entry.rmacs) != std::string::npos;
    // tmux keeps a stack of titles (as xterm); GNU screen 4.09 has none.
    q.title_stack = entry.xt || tmux;
    // GNU screen keeps no alternate screen unless told to (altscreen off by
    // default), mosh none at all; emacs' terminal and the Linux console
    // have no entry for one.
    const bool mosh = far_end.device_kind == kMoshDevice && far_end.device_version == kMoshVersion;
    q.screen_given_back = !entry.smcup.empty() && !entry.rmcup.empty() && !screen && !mosh;
    // The private modes other programs turn on (mouse, focus and paste
    // reports, kitty's keyboard protocol) are turned off where the
    // terminal parses ECMA-48: there an unknown one is ignored whole.
    q.report_modes = ansi(entry);
    // Told to clear, the viewer honours the entry's delay: 50 ms a clear
    // on vt100, 150 ms before a document shows. Where the entry has no
    // alternate screen (vt100, vt220, the Linux console) cemenu hands the
    // viewer a clean screen with the cursor at the top instead, written
    // without delays, and the viewer writes from there. Where it has one,
    // the viewer's own clear is needed: entering it leaves the cursor where
    // the shell's stood.
    q.viewer_clears = !entry.smcup.empty() && !entry.clear_pads;
    q.sgr_joined = sgr_joins(entry);
    // Asked only where an answer could change the above.
    const bool rep_unknown = can_repeat(entry) && !far_end.repeats_any_glyph;
    const bool multiplexer_unknown = !far_end.device_kind && !screen && !tmux;
    q.ask_terminal =
        ansi(entry) && (rep_unknown || (multiplexer_unknown && (entry.bce || !entry.xt)));
    return q;
}

std::string TerminalQuestion::bytes(const Capabilities& entry, const FarEnd& far_end, bool utf8,
                                    int rows, int cols) {
    if (!decide_quirks(entry, far_end).ask_terminal || rows <= kProbeRow || cols < 3) return {};
    // Even with nothing to repeat, the cursor stands on row 2 when asked.
    std::string out = format(entry.cup, kProbeRow, kProbeCol);
    if (can_repeat(entry)) {
        // The glyph the screens repeat most; outside UTF-8 boxes come from
        // the line-drawing set, which is never repeated.
        if (utf8) {
            append_utf8(out, U'\u2550');
        } else {
            out += '-';
        }
        out += repeat_tail(entry.rep, 2);
    }
    out += "\x1b[>c\x1b[6n";
    return out;
}

bool TerminalQuestion::hear(const TerminalAnswer& answer, FarEnd& far_end) {
    if (answer.final == 'c' && answer.marker == '>' && !answer.numbers.empty()) {
        far_end.device_kind = answer.numbers[0];
        if (answer.numbers.size() > 1) far_end.device_version = answer.numbers[1];
        return false;
    }
    if (answer.final != 'R') return false;
    // Two cells from the glyph's column when the repeat was drawn; any
    // other answer, garbled included, is a no.
    const bool repeated = answer.numbers.size() == 2 && answer.numbers[0] == kProbeRow + 1 &&
                          answer.numbers[1] == kProbeCol + 3;
    if (!far_end.repeats_any_glyph) far_end.repeats_any_glyph = repeated;
    return true;
}

}  // namespace cemenu
