// What the terminal can do, read once from its terminfo entry. Members are
// named by their terminfo capability names; a string the entry lacks is
// empty. Parameterised strings are expanded with `format`.
#pragma once

#include <optional>
#include <string>

namespace cemenu {

// What `rep` may repeat. The entry's rep takes one byte; an emulator that
// repeats any glyph lets runs of box glyphs go out as one each.
enum class Repeats { any_glyph, ascii_only, nothing };

struct Capabilities {
    int colours = 0;
    bool bce = false;                      // erasing fills with the current background
    bool am = false;                       // writing the last column wraps
    bool xenl = false;                     // ...only when the next character comes
    bool xt = false;                       // an xterm: keeps a stack of window titles
    Repeats repeats = Repeats::any_glyph;  // what rep is used for, where the entry has it

    // Plain strings, padding removed.
    std::string clear_all, el, cr = "\r", cud1, cuu1, cub1, cuf1, bel, civis, cnorm, sgr0, op, bold,
                               rev, smcup, rmcup, smkx, rmkx, smacs, rmacs, acsc, enacs, smam;
    // Parameterised strings.
    std::string cup, hpa, vpa, cuf, cub, cud, cuu, rep, setaf, setab;
};

// The capabilities of the terminal set up with setupterm.
Capabilities capabilities_of_current_terminal();
// Those of a terminal type by name, without a terminal (for tests and
// tools); nothing when the type is unknown.
std::optional<Capabilities> capabilities_of(const std::string& term);

// A parameterised capability with its parameters filled in, padding
// removed; empty when `capability` is.
std::string format(const std::string& capability, int p1);
std::string format(const std::string& capability, int p1, int p2);

// Removes terminfo padding ("$<5>", "$<2*/>"): emulators need no delays.
std::string without_padding(const std::string& text);

}  // namespace cemenu
