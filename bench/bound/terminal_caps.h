// What a terminal can do, from its terminfo entry: the strings a program
// may send to move the cursor, erase, repeat and change colours, and what
// each one costs in bytes. Read here and not through the terminal library,
// so that the bound cannot share a mistake with the writer it judges.
#pragma once

#include <string>

namespace bench {

struct TerminalCaps {
    std::string name;
    bool auto_margins = false;     // am: printing in the last column wraps
    bool wrap_pending = false;     // xenl: ... only when the next glyph comes
    bool erase_in_colour = false;  // bce: erasing fills with the current background
    int tab_width = 0;             // it: tab stops every so many columns; 0 none
    int colours = 0;

    // Padding ($<...>) taken out; empty where the entry has none.
    std::string cup, home, hpa, vpa, cuf, cuf1, cub, cub1, cud, cud1, ind, nel, cr, ht, cbt;
    std::string rep, ech, el, ed;
    std::string sgr0, setaf, setab, op, bold, rev, smso, rmso;
    // The DEC line-drawing set: into it, out of it, acsc's pairs of VT100
    // letter and the byte this terminal takes for it, and what makes the
    // set ready where smacs only shifts to it (enacs).
    std::string smacs, rmacs, acsc, enacs;

    // Reads the entry of `term`; throws std::runtime_error if there is none.
    static TerminalCaps from_terminfo(const std::string& term);

    // A capability with its parameters filled in (tparm).
    static std::string with(const std::string& cap, int p1, int p2 = 0);
    // The bytes of `rep` that follow the glyph, to show it `count` times in
    // all; empty when the entry cannot repeat any glyph (no `rep`, or one
    // that does not send the glyph first).
    std::string repeat_tail(int count) const;
};

}  // namespace bench
