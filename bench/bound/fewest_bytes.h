// The fewest bytes that paint a screen, found by search, and a stream of
// exactly that many bytes that does paint it.
//
// What is assumed at the start: the screen cleared in the default colours,
// the cursor at the top left, the default pen (no colour, bold or reverse),
// tab stops every `it` columns. Setting the terminal up (alternate screen,
// cursor keys, hiding the cursor) and placing the cursor at the end are not
// counted: every program pays them alike.
//
// What a stream may do, each with the terminal's own terminfo string:
//  - print a glyph (its UTF-8 bytes) with the current pen; in the last
//    column with am and xenl the next glyph goes to the next row for free;
//  - repeat the glyph just printed (rep), within its row, where the rules
//    allow it: after any glyph, after a plain ASCII character only (in the
//    ordinary set), or never;
//  - where the rules allow the DEC line-drawing set: switch to it (smacs)
//    and back (rmacs), and in it print a glyph the set has (acsc: one
//    byte for ─, │, ┌ ...; it has no double lines), the ASCII characters
//    it leaves alone (space to ^), or any glyph outside ASCII in UTF-8
//    (the set only stands in for ASCII bytes); the stream ends in the
//    ordinary set, so that text after it reads as text; enacs, where the
//    entry needs it to make the set ready, is setting up, not counted;
//  - move the cursor (cup, home, hpa, vpa, cuf, cuf1, cub, cub1, cud, cud1,
//    ind, cr, nel, ht, cbt), or overwrite the cells between with what they
//    already show;
//  - erase with the pen's background (ed to the end of the screen, el to the
//    end of the row, ech a number of cells), where the entry has bce, or
//    else only with the default background; never in reverse video;
//  - change the pen (sgr0, setaf, setab, op, bold, rev, rmso), either as
//    those strings one after another or as one SGR with their parameters;
//    where the entry's strings are ECMA-48 SGRs, also with the standard
//    parameters for turning one thing off (22, 27, 39, 49), which no
//    terminfo string carries but a writer may send. sgr0's choice of
//    character set is not counted.
// A cell counts as painted when it shows the same: the glyph, and the
// colours, bold and reverse of anything but a blank that is not reversed,
// of which only the background shows.
//
// The search goes over the cells in reading order, each painted once where
// it is, and is exact for streams made of these steps in that order, with
// these restrictions, each where terminals differ or the state would grow
// past use:
//  - after ech the cursor moves straight on to the next cell that still
//    needs painting (nothing is printed over cells erased that way);
//  - with a wrap pending in the last column, nothing is erased and the
//    first move is absolute, a return or a move down (terminals disagree
//    on relative moves and erases from there);
//  - rep stays within its row.
// Pens: every combination of the colours, bold and reverse the screen uses;
// a pen it does not use is never cheaper to pass through.
#pragma once

#include <string>

#include "bench/bound/screen_cells.h"
#include "bench/bound/terminal_caps.h"

namespace bench {

// What a stream may use beyond glyphs, moves, erases and pen changes.
enum class Repeat { after_any_glyph, after_ascii_only, never };

struct BoundRules {
    Repeat repeat = Repeat::after_any_glyph;  // where the entry has rep
    bool line_drawing = false;                // the DEC line-drawing set, where the entry has it
};

struct Painting {
    std::size_t bytes = 0;
    std::string stream;  // exactly `bytes` long
    std::string setup;   // sent before it, not counted (enacs)
};

// Throws std::runtime_error when the terminal cannot show `target` (a
// colour or attribute it lacks, a glyph it cannot print in place).
Painting fewest_bytes(const Screen& target, const TerminalCaps& caps, const BoundRules& rules = {});

// The same, with the stream replayed on a fresh emulator and compared cell
// by cell with `target`; a stream that does not paint it is a fault in the
// search, and ends the program with the first cell that differs.
Painting proven_fewest_bytes(const Screen& target, const TerminalCaps& caps,
                             const BoundRules& rules = {});

}  // namespace bench
