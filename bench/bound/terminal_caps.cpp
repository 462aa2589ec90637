/*
 * Fills a TerminalCaps from the terminfo database and expands its parameterised strings.
 * from_terminfo loads the entry as the library's global cur_term, copies flags, numbers and
 * strings out of it, then puts the previous terminal back. The result owns its data, and
 * repeat_tail and with work on such copied strings.
 */
#include "bench/bound/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <stdexcept>

namespace bench {
namespace {

// The padding a terminfo string may ask for ("$<5>") is a delay, not bytes
// the terminal is sent.
std::string without_padding(const char* s) {
    std::string out;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = p;
            while (*end != '\0' && *end != '>') ++end;
            if (*end == '>') {
                // Leaves p on the '>' for the loop's ++p to step past, so "ab$<5>c" gives "abc"; a
                // "$<" that is never closed is kept as text.
                p = end;
                continue;
            }
        }
        out.push_back(*p);
    }
    return out;
}

std::string string_cap(const char* name) {
    char* value = tigetstr(name);
    // tigetstr gives null for a capability the entry lacks and -1 for a name that is no string
    // capability; both become empty.
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return without_padding(value);
}

}  // namespace

TerminalCaps TerminalCaps::from_terminfo(const std::string& term) {
    TERMINAL* before = cur_term;
    int error = 0;
    // Given an error pointer, setupterm returns on failure instead of printing a message and
    // ending the program.
    if (setupterm(term.c_str(), -1, &error) != OK) {
        set_curterm(before);
        throw std::runtime_error("no terminfo entry for " + term);
    }
    TerminalCaps caps;
    caps.name = term;
    caps.auto_margins = tigetflag("am") > 0;
    caps.wrap_pending = tigetflag("xenl") > 0;
    caps.erase_in_colour = tigetflag("bce") > 0;
    caps.tab_width = std::max(0, tigetnum("it"));
    caps.colours = std::max(0, tigetnum("colors"));
    struct Field {
        const char* cap;
        std::string TerminalCaps::*field;
    };
    static const Field kFields[] = {
        {"cup", &TerminalCaps::cup},     {"home", &TerminalCaps::home},
        {"hpa", &TerminalCaps::hpa},     {"vpa", &TerminalCaps::vpa},
        {"cuf", &TerminalCaps::cuf},     {"cuf1", &TerminalCaps::cuf1},
        {"cub", &TerminalCaps::cub},     {"cub1", &TerminalCaps::cub1},
        {"cud", &TerminalCaps::cud},     {"cud1", &TerminalCaps::cud1},
        {"ind", &TerminalCaps::ind},     {"nel", &TerminalCaps::nel},
        {"cr", &TerminalCaps::cr},       {"ht", &TerminalCaps::ht},
        {"cbt", &TerminalCaps::cbt},     {"rep", &TerminalCaps::rep},
        {"ech", &TerminalCaps::ech},     {"el", &TerminalCaps::el},
        {"ed", &TerminalCaps::ed},       {"sgr0", &TerminalCaps::sgr0},
        {"setaf", &TerminalCaps::setaf}, {"setab", &TerminalCaps::setab},
        {"op", &TerminalCaps::op},       {"bold", &TerminalCaps::bold},
        {"rev", &TerminalCaps::rev},     {"smso", &TerminalCaps::smso},
        {"rmso", &TerminalCaps::rmso},   {"smacs", &TerminalCaps::smacs},
        {"rmacs", &TerminalCaps::rmacs}, {"acsc", &TerminalCaps::acsc},
        {"enacs", &TerminalCaps::enacs},
    };
    for (const Field& f : kFields) caps.*f.field = string_cap(f.cap);
    TERMINAL* ours = cur_term;
    // Put back before ours is deleted, so that cur_term does not point at freed memory.
    set_curterm(before);
    del_curterm(ours);
    return caps;
}

std::string TerminalCaps::with(const std::string& cap, int p1, int p2) {
    if (cap.empty()) return {};
    // tiparm's result lies in a buffer that a later call may overwrite, so it is copied at once.
    const char* out = tiparm(cap.c_str(), p1, p2);
    return out == nullptr ? std::string() : std::string(out);
}

std::string TerminalCaps::repeat_tail(int count) const {
    // Expanded with 'x' as the glyph to see whether the entry sends it first: where rep is the
    // glyph, then ESC [ count-1 b, a count of 5 leaves "ESC [ 4 b".
    const std::string whole = with(rep, 'x', count);
    if (whole.size() < 2 || whole[0] != 'x') return {};
    return whole.substr(1);
}

}  // namespace bench
