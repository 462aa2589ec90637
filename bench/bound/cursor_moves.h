// The shortest way to move the cursor with the terminal's own strings:
// absolute (cup, home, hpa, vpa), relative (cuf, cuf1, cub, cub1, cud,
// cud1, ind), carriage return and new line (cr, nel), tabs (ht, cbt).
#pragma once

#include <string>
#include <vector>

#include "bench/bound/terminal_caps.h"

namespace bench {

struct CursorAt {
    int row = 0, col = 0;  // from 0
    // In the last column with a wrap pending (am and xenl): the next glyph
    // goes to the next row. Relative moves from here differ between
    // terminals, so the first move from here is absolute or a return.
    bool wrap_pending = false;
};

class CursorMoves {
public:
    CursorMoves(const TerminalCaps& caps, int rows, int cols);

    static constexpr int kImpossible = 1 << 20;
    // Bytes to go from `from` to (row, col); kImpossible when the entry
    // has no way. Only moves down or along the same row are asked for.
    int cost(const CursorAt& from, int row, int col) const { return plan(from, row, col).cost; }
    std::string bytes(const CursorAt& from, int row, int col) const;

private:
    enum class Op {
        kCup,
        kHome,
        kHpa,
        kVpa,
        kCuf,
        kCuf1,
        kCub,
        kCub1,
        kCud,
        kCud1,
        kInd,
        kNel,
        kCr,
        kHt,
        kCbt
    };
    struct Step {
        Op op;
        int arg;  // the parameter, or how many times for a string without one
    };
    struct Plan {
        int cost = kImpossible;
        int steps = 0;
        Step step[6];
        static Plan none() {
            Plan p;
            p.cost = 0;
            return p;
        }
        Plan& then(Op op, int arg, int bytes);
        Plan& then(const Plan& more);
    };

    Plan plan(const CursorAt& from, int row, int col) const;
    Plan along(int from_col, int to_col) const;  // within a row
    Plan forward(int from_col, int to_col) const;
    Plan backward(int from_col, int to_col) const;
    Plan down(int rows, int to_row) const;  // keeping the column
    int length(Op op, int arg) const;

    const TerminalCaps& caps_;
    int cols_;
    // Lengths of the strings with parameters, worked out once.
    std::vector<int> cup_, hpa_, vpa_, cuf_, cub_, cud_;
};

}  // namespace bench
