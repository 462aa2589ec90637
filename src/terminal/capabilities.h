// What the terminal can do, read once from its terminfo entry, and what
// cemenu makes of it at the far end (`quirks`). Members are named by their
// terminfo capability names; a string the entry lacks is empty.
// Parameterised strings are expanded with `format`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cemenu {

// What cemenu trusts the terminal with, decided in one place
// (decide_quirks) from the entry, the environment and the terminal's own
// answers. The entry says what its namesake does; the terminal that draws
// may be another (a multiplexer, mosh, a forced TERM).
struct Quirks {
    bool rep = false;                     // rep used: the terminal showed it repeats any glyph
    bool bce = false;                     // erasing fills with the current background
    int colours = 0;                      // colours used: 0 draws in bold and reverse only
    bool reset_charset = false;           // ESC ( B after another program: sgr0 leaves G0 alone
    bool sgr0_ends_line_drawing = false;  // sgr0 holds rmacs
    bool title_stack = false;             // the terminal keeps a stack of window titles
    bool screen_given_back = false;       // leaving the alternate screen shows the user's again
    bool report_modes = false;            // mouse, focus, paste and kitty's keys can be turned off
    bool viewer_clears = false;           // the viewer clears the screen itself (less -c)
    bool sgr_joined = false;              // pen changes as one SGR, with 22, 27, 39 and 49
    bool ask_terminal = false;            // an answer at start could change one of the above
};

struct Capabilities {
    int colours = 0;
    bool bce = false;         // erasing fills with the current background
    bool am = false;          // writing the last column wraps
    bool xenl = false;        // ...only when the next character comes
    bool xt = false;          // an xterm: keeps a stack of window titles
    bool clear_pads = false;  // the entry's clear asks for a delay after it (vt100: 50 ms)
    bool pen_in_sgr = false;  // sgr0 holds an ECMA-48 SGR; setaf, setab, bold, rev, op are one
    Quirks quirks;

    // Plain strings, padding removed.
    std::string clear_all, el, cr = "\r", cud1, cuu1, cub1, cuf1, bel, civis, cnorm, sgr0, op, bold,
                               rev, smcup, rmcup, smkx, rmkx, smacs, rmacs, acsc, enacs, smam;
    // Parameterised strings.
    std::string cup, hpa, vpa, cuf, cub, cud, cuu, rep, setaf, setab;
    // Parameterised strings of the entry left out because they ask for a
    // text where cemenu passes numbers (%s, %l): filling them in would
    // read a number as an address.
    std::vector<std::string> refused;
};

// The capabilities of the terminal set up with setupterm.
Capabilities capabilities_of_current_terminal();
// Those of a terminal type by name, without a terminal (for tests and
// tools), quirks as for a terminal that answered nothing; nothing when
// the type is unknown.
std::optional<Capabilities> capabilities_of(const std::string& term);
// What every ANSI terminal honours, for a TERM terminfo does not know:
// cursor addressing, the 8 colours with bold, erasing; no rep, no bce.
Capabilities plain_ansi_capabilities();

// Whether a parameterised string takes only numbers: no %s or %l, which
// would read a parameter as a text.
bool takes_numbers_only(const std::string& capability);

// A parameterised capability with its parameters filled in, padding
// removed; empty when `capability` is.
std::string format(const std::string& capability, int p1);
std::string format(const std::string& capability, int p1, int p2);

// What `rep` sends after a glyph to show it `count` times in all; empty
// when the entry cannot (no rep, or one that does not send the glyph first).
std::string repeat_tail(const std::string& rep, int count);

// Removes terminfo padding ("$<5>", "$<2*/>"): emulators need no delays.
std::string without_padding(const std::string& text);

// A string that holds one ECMA-48 SGR (ESC [ digits and semicolons m):
// what comes before it, its parameters, what comes after (sgr0's change
// of character set, as ESC ( B or SI).
struct SgrPieces {
    std::string_view before, parameters, after;
};
std::optional<SgrPieces> split_sgr(std::string_view text);

}  // namespace cemenu
