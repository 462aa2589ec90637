#include "terminal/capabilities.h"

#include <term.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "terminal/terminal_quirks.h"

namespace cemenu {
namespace {

// tigetstr returns null for a capability the entry lacks and (char*)-1 for a name that is not a
// string capability; neither may be read.
bool present(const char* s) {
    return s != nullptr && s != reinterpret_cast<char*>(-1);
}

// The capabilities are read by their place in the entry (term.h's names
// for them), not looked up by name: ncurses' tables of names would be
// brought in from the disk at every start for it.
std::string text(const char* s) {
    return present(s) ? without_padding(s) : std::string();
}

// Parameterised strings keep their padding marks until they are filled in.
// One that asks for a text is left out and noted.
std::string raw(const char* s, const char* name, std::vector<std::string>& refused) {
    if (!present(s)) return {};
    if (!takes_numbers_only(s)) {
        refused.emplace_back(name);
        return {};
    }
    return s;
}

}  // namespace

std::optional<SgrPieces> split_sgr(std::string_view text) {
    const std::size_t start = text.find("\x1b[");
    if (start == std::string_view::npos) return std::nullopt;
    std::size_t end = start + 2;
    while (end < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == ';')) {
        ++end;
    }
    if (end >= text.size() || text[end] != 'm') return std::nullopt;
    const std::string_view after = text.substr(end + 1);
    if (after.find("\x1b[") != std::string_view::npos) return std::nullopt;
    return SgrPieces{text.substr(0, start), text.substr(start + 2, end - start - 2), after};
}

std::string without_padding(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A "$<" without a closing ">" is copied as ordinary text. Otherwise i lands on the ">"
        // and the loop steps past it, so "A$<5>B" becomes "AB".
        if (in[i] == '$' && i + 1 < in.size() && in[i + 1] == '<') {
            const std::size_t end = in.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

namespace {

// A pen string that is one SGR and nothing else.
bool only_sgr(const std::string& text) {
    const std::optional<SgrPieces> pieces = split_sgr(text);
    return pieces && pieces->before.empty() && pieces->after.empty();
}

// Read once with the entry: the quirks are decided again for each answer.
bool pen_strings_are_sgr(const Capabilities& c) {
    if (!split_sgr(c.sgr0)) return false;
    // The colours the screens are painted in: 16, or 8 where the entry
    // has direct colour (its colours past 7 are values, not indices).
    const int used = c.colours > 256 ? 8 : std::min(c.colours, 16);
    for (int colour = 0; colour < used; ++colour) {
        if (!only_sgr(format(c.setaf, colour)) || !only_sgr(format(c.setab, colour))) return false;
    }
    for (const std::string* s : {&c.bold, &c.rev, &c.op}) {
        if (!s->empty() && !only_sgr(*s)) return false;
    }
    return true;
}

}  // namespace

Capabilities capabilities_of_current_terminal() {
    Capabilities c;
    c.colours = std::max(0, static_cast<int>(max_colors));
    c.bce = back_color_erase;
    c.am = auto_right_margin;
    c.xenl = eat_newline_glitch;
    c.xt = tigetflag("XT") > 0;  // an extended one: by name only
    c.clear_all = text(clear_screen);
    if (present(clear_screen))
        c.clear_pads = std::string_view(clear_screen).find("$<") != std::string_view::npos;
    c.el = text(clr_eol);
    if (const std::string cr = text(carriage_return); !cr.empty()) c.cr = cr;
    c.cud1 = text(cursor_down);
    c.cuu1 = text(cursor_up);
    c.cub1 = text(cursor_left);
    c.cuf1 = text(cursor_right);
    c.bel = text(bell);
    c.civis = text(cursor_invisible);
    c.cnorm = text(cursor_normal);
    c.sgr0 = text(exit_attribute_mode);
    c.op = text(orig_pair);
    c.bold = text(enter_bold_mode);
    c.rev = text(enter_reverse_mode);
    c.smcup = text(enter_ca_mode);
    c.rmcup = text(exit_ca_mode);
    c.smkx = text(keypad_xmit);
    c.rmkx = text(keypad_local);
    c.smacs = text(enter_alt_charset_mode);
    c.rmacs = text(exit_alt_charset_mode);
    c.acsc = text(acs_chars);
    c.enacs = text(ena_acs);
    c.smam = text(enter_am_mode);
    c.cup = raw(cursor_address, "cup", c.refused);
    c.hpa = raw(column_address, "hpa", c.refused);
    c.vpa = raw(row_address, "vpa", c.refused);
    c.cuf = raw(parm_right_cursor, "cuf", c.refused);
    c.cub = raw(parm_left_cursor, "cub", c.refused);
    c.cud = raw(parm_down_cursor, "cud", c.refused);
    c.cuu = raw(parm_up_cursor, "cuu", c.refused);
    c.rep = raw(repeat_char, "rep", c.refused);
    c.setaf = raw(set_a_foreground, "setaf", c.refused);
    c.setab = raw(set_a_background, "setab", c.refused);
    // Colours that cannot be set are not colours.
    if (c.setaf.empty() || c.setab.empty()) c.colours = 0;
    c.pen_in_sgr = pen_strings_are_sgr(c);
    return c;
}

std::optional<Capabilities> capabilities_of(const std::string& term) {
    TERMINAL* before = cur_term;
    int error = 0;
    // Given an error pointer, setupterm returns on failure instead of ending the program.
    if (setupterm(term.c_str(), -1, &error) != 0) return std::nullopt;
    Capabilities capabilities = capabilities_of_current_terminal();
    capabilities.quirks = decide_quirks(capabilities, FarEnd{});
    // cur_term still names the entry loaded above, so it is freed before the earlier one is put
    // back; the other order would free the caller's.
    del_curterm(cur_term);
    set_curterm(before);
    return capabilities;
}

Capabilities plain_ansi_capabilities() {
    Capabilities c;
    c.colours = 8;
    c.am = true;
    c.xenl = true;
    c.clear_all = "\x1b[H\x1b[2J";
    c.el = "\x1b[K";
    c.cuu1 = "\x1b[A";
    c.cub1 = "\b";
    c.cuf1 = "\x1b[C";
    c.bel = "\a";
    c.civis = "\x1b[?25l";
    c.cnorm = "\x1b[?25h";
    c.sgr0 = "\x1b[m";
    c.op = "\x1b[39;49m";
    c.bold = "\x1b[1m";
    c.rev = "\x1b[7m";
    c.smcup = "\x1b[?1049h";
    c.rmcup = "\x1b[?1049l";
    c.smam = "\x1b[?7h";
    c.cup = "\x1b[%i%p1%d;%p2%dH";
    c.hpa = "\x1b[%i%p1%dG";
    c.cuf = "\x1b[%p1%dC";
    c.cub = "\x1b[%p1%dD";
    c.cud = "\x1b[%p1%dB";
    c.cuu = "\x1b[%p1%dA";
    c.setaf = "\x1b[3%p1%dm";
    c.setab = "\x1b[4%p1%dm";
    c.pen_in_sgr = pen_strings_are_sgr(c);
    c.quirks = decide_quirks(c, FarEnd{});
    return c;
}

bool takes_numbers_only(const std::string& capability) {
    const std::size_t n = capability.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (capability[i] != '%' || ++i >= n) continue;
        if (capability[i] == '%') continue;  // a plain per cent sign
        // printf-like: %[[:]flags][width[.precision]]s
        if (capability[i] == ':') ++i;
        while (i < n && std::strchr("-+# .0123456789", capability[i]) != nullptr) ++i;
        // %s and %l both pop a string pointer.
        if (i < n && (capability[i] == 's' || capability[i] == 'l')) return false;
        // Stepping back lets the loop see this % again: in "%+%s" the %s would otherwise be
        // missed.
        if (i < n && capability[i] == '%') --i;  // "%+" and "%-" are operators
    }
    return true;
}

std::string repeat_tail(const std::string& rep, int count) {
    // rep repeats a character given as a parameter; written with a
    // placeholder, what follows it is the repeat for the glyph just sent.
    const std::string repeat = format(rep, 'X', count);
    if (repeat.empty() || repeat[0] != 'X') return {};
    return repeat.substr(1);
}

std::string format(const std::string& capability, int p1) {
    if (capability.empty()) return {};
    const char* s = tiparm(capability.c_str(), p1);
    return s != nullptr ? without_padding(s) : std::string();
}

std::string format(const std::string& capability, int p1, int p2) {
    if (capability.empty()) return {};
    const char* s = tiparm(capability.c_str(), p1, p2);
    return s != nullptr ? without_padding(s) : std::string();
}

}  // namespace cemenu
