/*
 * Finds a cheap way to move a terminal cursor by building several candidate plans, pricing each in
 * bytes and keeping the smaller. The constructor measures the strings that take a parameter,
 * length() answers from those tables or multiplies the size of a plain string, and plan() combines
 * the results of down(), along(), forward() and backward(). Both cost() and bytes() start from
 * plan(), so the price quoted and the string written describe the same steps. A string the
 * terminal lacks is priced at kImpossible, which spreads through a plan that uses it.
 */
#include "bench/bound/cursor_moves.h"

#include <algorithm>

namespace bench {
namespace {

// An empty string must not look like a free move, so it gets the impossible price instead of
// length 0.
int size_or_impossible(const std::string& s) {
    return s.empty() ? CursorMoves::kImpossible : static_cast<int>(s.size());
}

}  // namespace

CursorMoves::Plan& CursorMoves::Plan::then(Op op, int arg, int bytes) {
    // Once impossible, a plan stays impossible and its steps mean nothing, so bytes() checks the
    // cost first. The callers here append a single step only to a fresh plan, which is why the
    // step limit is checked just in the overload that joins plans.
    if (cost >= kImpossible || bytes >= kImpossible) {
        cost = kImpossible;
        return *this;
    }
    cost += bytes;
    step[steps++] = Step{op, arg};
    return *this;
}

CursorMoves::Plan& CursorMoves::Plan::then(const Plan& more) {
    // The step array holds six. The longest join is a move down, a return, a tab, a back-tab and
    // one last move, which makes five.
    if (cost >= kImpossible || more.cost >= kImpossible || steps + more.steps > 6) {
        cost = kImpossible;
        return *this;
    }
    cost += more.cost;
    for (int i = 0; i < more.steps; ++i) step[steps++] = more.step[i];
    return *this;
}

// Keeps a reference to caps, so the caller must keep it alive as long as this object.
CursorMoves::CursorMoves(const TerminalCaps& caps, int rows, int cols) : caps_(caps), cols_(cols) {
    auto lengths = [](const std::string& cap, int count, auto params) {
        std::vector<int> out(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            out[static_cast<std::size_t>(i)] =
                cap.empty() ? kImpossible : size_or_impossible(params(cap, i));
        }
        return out;
    };
    auto one = [](const std::string& cap, int i) { return TerminalCaps::with(cap, i); };
    // Counts run from 0 to the larger side inclusive: 24 rows by 80 columns give 81 entries,
    // enough for the distances on that screen.
    const int most = std::max(rows, cols) + 1;
    // Row and column share one index, row * cols + col; with 80 columns, 163 stands for row 2,
    // column 3. plan() and bytes() use the same packing.
    cup_ = lengths(caps.cup, rows * cols, [cols](const std::string& cap, int i) {
        return TerminalCaps::with(cap, i / cols, i % cols);
    });
    hpa_ = lengths(caps.hpa, cols, one);
    vpa_ = lengths(caps.vpa, rows, one);
    cuf_ = lengths(caps.cuf, most, one);
    cub_ = lengths(caps.cub, most, one);
    cud_ = lengths(caps.cud, most, one);
}

int CursorMoves::length(Op op, int arg) const {
    auto once = [&](const std::string& s) { return size_or_impossible(s); };
    auto times = [&](const std::string& s) {
        // Strings without a parameter are sent arg times, so 3 bytes sent 4 times cost 12.
        return s.empty() ? kImpossible : static_cast<int>(s.size()) * arg;
    };
    auto in = [&](const std::vector<int>& table) {
        return arg >= 0 && arg < static_cast<int>(table.size())
                   ? table[static_cast<std::size_t>(arg)]
                   : kImpossible;
    };
    switch (op) {
        case Op::kCup:
            return in(cup_);
        case Op::kHome:
            return once(caps_.home);
        case Op::kHpa:
            return in(hpa_);
        case Op::kVpa:
            return in(vpa_);
        case Op::kCuf:
            return in(cuf_);
        case Op::kCub:
            return in(cub_);
        case Op::kCud:
            return in(cud_);
        case Op::kCuf1:
            return times(caps_.cuf1);
        case Op::kCub1:
            return times(caps_.cub1);
        case Op::kCud1:
            return times(caps_.cud1);
        case Op::kInd:
            return times(caps_.ind);
        case Op::kNel:
            return times(caps_.nel);
        case Op::kCr:
            return once(caps_.cr);
        case Op::kHt:
            return times(caps_.ht);
        case Op::kCbt:
            return times(caps_.cbt);
    }
    return kImpossible;
}

namespace {

template <typename P>
const P& cheaper(const P& a, const P& b) {
    // A tie keeps the first candidate. The result may refer to a temporary, so callers copy it
    // within the same expression.
    return b.cost < a.cost ? b : a;
}

}  // namespace

CursorMoves::Plan CursorMoves::forward(int from, int to) const {
    const int d = to - from;
    Plan best;
    best = cheaper(best, Plan::none().then(Op::kCuf, d, length(Op::kCuf, d)));
    best = cheaper(best, Plan::none().then(Op::kCuf1, d, length(Op::kCuf1, d)));
    if (caps_.tab_width > 0 && !caps_.ht.empty()) {
        // Tabs to a stop, then the rest either way.
        int at = from;
        // Each round adds one tab and finishes with a move right, or left when the tab overshot.
        // With stops every 8 columns, going from 3 to 17 tries one tab to 8 and 9 right, two tabs
        // to 16 and 1 right, three tabs to 24 and 7 back.
        for (int tabs = 1; at < to && at < cols_ - 1; ++tabs) {
            // A tab past the last stop ends in the last column, which also ends the loop.
            at = std::min(cols_ - 1, (at / caps_.tab_width + 1) * caps_.tab_width);
            Plan p = Plan::none().then(Op::kHt, tabs, length(Op::kHt, tabs));
            if (at < to) {
                Plan rest;
                rest =
                    cheaper(rest, Plan::none().then(Op::kCuf, to - at, length(Op::kCuf, to - at)));
                rest = cheaper(rest,
                               Plan::none().then(Op::kCuf1, to - at, length(Op::kCuf1, to - at)));
                p.then(rest);
            } else if (at > to) {
                p.then(backward(at, to));
            }
            best = cheaper(best, p);
        }
    }
    return best;
}

CursorMoves::Plan CursorMoves::backward(int from, int to) const {
    const int d = from - to;
    Plan best;
    best = cheaper(best, Plan::none().then(Op::kCub, d, length(Op::kCub, d)));
    best = cheaper(best, Plan::none().then(Op::kCub1, d, length(Op::kCub1, d)));
    if (caps_.tab_width > 0 && !caps_.cbt.empty()) {
        int at = from;
        for (int tabs = 1; at > to && at > 0; ++tabs) {
            // Subtracting 1 first makes a back-tab from a stop go to the one before: with width 8,
            // 17 goes to 16 and 16 goes to 8.
            at = (at - 1) / caps_.tab_width * caps_.tab_width;
            Plan p = Plan::none().then(Op::kCbt, tabs, length(Op::kCbt, tabs));
            if (at < to) {
                Plan rest;
                rest =
                    cheaper(rest, Plan::none().then(Op::kCuf, to - at, length(Op::kCuf, to - at)));
                rest = cheaper(rest,
                               Plan::none().then(Op::kCuf1, to - at, length(Op::kCuf1, to - at)));
                p.then(rest);
            } else if (at > to) {
                p.then(Plan::none().then(Op::kCub1, at - to, length(Op::kCub1, at - to)));
            }
            best = cheaper(best, p);
        }
    }
    return best;
}

CursorMoves::Plan CursorMoves::along(int from, int to) const {
    // Staying put is a valid plan of no steps and no bytes, unlike a default Plan, which is
    // impossible.
    if (from == to) return Plan{0, 0, {}};
    Plan best = Plan::none().then(Op::kHpa, to, length(Op::kHpa, to));
    Plan back_to_start = Plan::none().then(Op::kCr, 1, length(Op::kCr, 1));
    if (to > 0) back_to_start.then(forward(0, to));
    best = cheaper(best, back_to_start);
    best = cheaper(best, to > from ? forward(from, to) : backward(from, to));
    return best;
}

CursorMoves::Plan CursorMoves::down(int n, int to_row) const {
    Plan best = Plan::none().then(Op::kVpa, to_row, length(Op::kVpa, to_row));
    best = cheaper(best, Plan::none().then(Op::kCud, n, length(Op::kCud, n)));
    best = cheaper(best, Plan::none().then(Op::kCud1, n, length(Op::kCud1, n)));
    best = cheaper(best, Plan::none().then(Op::kInd, n, length(Op::kInd, n)));
    return best;
}

CursorMoves::Plan CursorMoves::plan(const CursorAt& from, int row, int col) const {
    Plan best = Plan::none().then(Op::kCup, row * cols_ + col, length(Op::kCup, row * cols_ + col));
    if (row == 0 && col == 0)
        best = cheaper(best, Plan::none().then(Op::kHome, 1, length(Op::kHome, 1)));
    if (row == from.row) {
        // On the same row, a pending wrap leaves only the absolute cup and home as candidates.
        if (!from.wrap_pending) best = cheaper(best, along(from.col, col));
        return best;
    }
    // Upward there is no relative candidate, so only cup or home can serve.
    if (row < from.row) return best;
    const int n = row - from.row;
    // Down, keeping the column, then along the row.
    best = cheaper(best, Plan::none().then(down(n, row)).then(along(from.col, col)));
    // Back to the start of the row, down, then along.
    Plan start = Plan::none().then(Op::kCr, 1, length(Op::kCr, 1)).then(down(n, row));
    if (col > 0) start.then(forward(0, col));
    best = cheaper(best, start);
    // Each new line also returns to column 0, so 3 rows down to column 4 is nel three times and
    // then forward(0, 4).
    Plan lines = Plan::none().then(Op::kNel, n, length(Op::kNel, n));
    if (col > 0) lines.then(forward(0, col));
    best = cheaper(best, lines);
    return best;
}

std::string CursorMoves::bytes(const CursorAt& from, int row, int col) const {
    const Plan p = plan(from, row, col);
    std::string out;
    // An empty result means either no way or no move needed; cost() tells them apart.
    if (p.cost >= kImpossible) return out;
    for (int i = 0; i < p.steps; ++i) {
        const Step& s = p.step[i];
        auto times = [&](const std::string& str) {
            for (int k = 0; k < s.arg; ++k) out += str;
        };
        // Each case has to write as many bytes as length() charged for the same step.
        switch (s.op) {
            case Op::kCup:
                out += TerminalCaps::with(caps_.cup, s.arg / cols_, s.arg % cols_);
                break;
            case Op::kHome:
                out += caps_.home;
                break;
            case Op::kHpa:
                out += TerminalCaps::with(caps_.hpa, s.arg);
                break;
            case Op::kVpa:
                out += TerminalCaps::with(caps_.vpa, s.arg);
                break;
            case Op::kCuf:
                out += TerminalCaps::with(caps_.cuf, s.arg);
                break;
            case Op::kCub:
                out += TerminalCaps::with(caps_.cub, s.arg);
                break;
            case Op::kCud:
                out += TerminalCaps::with(caps_.cud, s.arg);
                break;
            case Op::kCuf1:
                times(caps_.cuf1);
                break;
            case Op::kCub1:
                times(caps_.cub1);
                break;
            case Op::kCud1:
                times(caps_.cud1);
                break;
            case Op::kInd:
                times(caps_.ind);
                break;
            case Op::kNel:
                times(caps_.nel);
                break;
            case Op::kCr:
                out += caps_.cr;
                break;
            case Op::kHt:
                times(caps_.ht);
                break;
            case Op::kCbt:
                times(caps_.cbt);
                break;
        }
    }
    return out;
}

}  // namespace bench
