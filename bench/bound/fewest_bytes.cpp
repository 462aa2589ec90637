/*
 * Searches for the shortest byte stream that paints a target screen on a given terminal, as a
 * cheapest path whose states hold the cell reached, the cursor, what earlier erases left and the
 * pen. The Search constructor lists the pens and prices pen changes, repeats and erases; run()
 * then walks the cells in order, while relax() and finish() keep the cheapest link into each state
 * and into the end. stream() follows those links back and emit() turns each into bytes, which must
 * total the price exactly. proven_fewest_bytes() also replays the stream and compares the outcome
 * with the target.
 */
#include "bench/bound/fewest_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "bench/bound/cursor_moves.h"
#include "bench/bound/pen_changes.h"
#include "bench/bound/replay.h"

namespace bench {
namespace {

// As a cost, marks a state not reached yet; as a link it marks the start, and in stream() the end.
constexpr std::uint32_t kInf = 0xFFFFFFFF;

// The line pieces of the DEC line-drawing set, by their VT100 letter.
constexpr std::pair<char, const char*> kLinePieces[] = {
    {'j', "┘"}, {'k', "┐"}, {'l', "┌"}, {'m', "└"}, {'n', "┼"}, {'q', "─"},
    {'t', "├"}, {'u', "┤"}, {'v', "┴"}, {'w', "┬"}, {'x', "│"},
};

// What to send for `glyph` while the line-drawing set is in: the byte
// acsc gives its letter, an ASCII character the set leaves alone, or a
// glyph outside ASCII as it is; empty when it cannot be printed there.
std::string in_line_drawing(const std::string& glyph, const std::string& acsc) {
    // Falls through when acsc has no entry for the letter: the piece then goes out as its own
    // multi-byte glyph.
    for (const auto& [letter, piece] : kLinePieces) {
        if (glyph != piece) continue;
        // acsc is a run of pairs, letter then byte, so "q1x2" gives 1 for ─ and 2 for │. A lone
        // last character is ignored.
        for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
            if (acsc[i] == letter) return std::string(1, acsc[i + 1]);
        }
    }
    const auto first = static_cast<unsigned char>(glyph[0]);
    // From 0x5F up the set shows other shapes, so q, 0x71, cannot be printed there while A, 0x41,
    // can.
    if (first >= 0x80 || (first >= 0x20 && first <= 0x5E)) return glyph;
    return {};
}
constexpr int kNever = CursorMoves::kImpossible;

// How a state was reached. Only kRepeat and kEraseCells use the argument stored with the step, as
// a number of cells.
enum class Step : std::uint8_t {
    kDone,
    kPrint,
    kRepeat,
    kEraseScreen,
    kEraseRow,
    kEraseCells,
    kMove
};

// A state of the search: the cells before `cell` are painted for good; the
// cursor is on `cell` (kind 0) or, at the start of a row, still just past
// the end of the row before (kind 1); the cells from `cell` on show what
// the last erases left (the whole screen's background `screen`, this row's
// `row` or none), and the pen is `pen`.
class Search {
public:
    Search(const Screen& target, const TerminalCaps& caps, const BoundRules& rules);
    Painting run();

private:
    // The best way found into a state. The index is held in 32 bits, so the number of states must
    // stay below kInf, and cell counts must fit in 16 bits.
    struct Link {
        std::uint32_t from = kInf;
        Step step = Step::kDone;
        std::uint16_t arg = 0;
    };

    // Packs the five parts into one index, the pen varying fastest. With nb_ 2 and np_ 4, cell 3,
    // kind 0, screen 1, row 2 and pen 1 give ((6 * 2 + 1) * 3 + 2) * 4 + 1 = 165. emit() divides
    // in the opposite order, so both must change together.
    std::size_t state(int cell, int kind, int screen, int row, int pen) const {
        return (((static_cast<std::size_t>(cell) * 2 + static_cast<std::size_t>(kind)) * nb_ +
                 static_cast<std::size_t>(screen)) *
                    (nb_ + 1) +
                static_cast<std::size_t>(row)) *
                   np_ +
               static_cast<std::size_t>(pen);
    }
    CursorAt cursor(int cell, int kind) const {
        if (kind == 0) return {cell / cols_, cell % cols_, false};
        // Kind 1 belongs to the row before: with 80 columns, cell 160 means row 1, column 79.
        return {cell / cols_ - 1, cols_ - 1, caps_.auto_margins && caps_.wrap_pending};
    }
    bool matches(int pen, int cell) const;
    // The bytes that print `cell` with `pen`, in its character set.
    const std::string& glyph_bytes(int pen, int cell) const {
        // matches() rejects line-drawing pens for a cell that has no bytes in that set, so the
        // empty entries are never printed.
        return line_[static_cast<std::size_t>(pen)]
                   ? line_glyph_[static_cast<std::size_t>(cell)]
                   : target_.cells[static_cast<std::size_t>(cell)].glyph;
    }
    std::string pen_change(int from, int to) const;
    // The first cell from `cell` on that the erases so far do not paint.
    int first_wrong(int cell, int screen, int row) const;
    const std::vector<std::pair<int, int>>& landings(int cell, int kind, int wrong);
    void relax(std::size_t to, std::uint32_t cost, std::size_t from, Step step, int arg);
    void finish(std::uint32_t cost, std::size_t from, Step step, int arg, int pen);
    // After `cell` is painted, with more cells to come: where the search
    // goes on. False when the terminal cannot go on from there.
    bool after(int cell, int row_state, int& next, int& kind, int& row) const;
    std::string stream() const;
    std::string emit(std::size_t from, std::size_t to, Step step, int arg, int to_pen) const;

    const Screen& target_;
    const TerminalCaps& caps_;
    const bool ascii_repeats_only_;
    CursorMoves moves_;
    PenChanges pen_changes_;
    int cols_, cells_;
    std::vector<Pen> pens_;
    std::vector<bool> line_;               // per pen: in the line-drawing set
    std::vector<std::string> line_glyph_;  // per cell: its bytes in that set
    std::vector<int> backgrounds_;         // palette indexes; index nb_ in `row` means none
    std::size_t np_ = 0, nb_ = 0;
    int default_pen_ = 0;
    std::vector<std::uint32_t> pen_change_;     // np_ x np_
    std::vector<std::vector<int>> cell_pens_;   // pens that paint each cell
    std::vector<int> erasers_;                  // pens that may erase
    std::vector<int> eraser_background_;        // index in backgrounds_, per pen
    std::vector<std::vector<int>> next_wrong_;  // per background, per cell
    std::vector<int> repeat_, erase_cells_;     // lengths by count
    int erase_screen_ = kNever, erase_row_ = kNever;
    // A move depends only on the cell, the kind and the wrong cell, so states that differ in pen
    // or erases share an entry.
    std::unordered_map<std::uint64_t, std::vector<std::pair<int, int>>> landings_;

    std::vector<std::uint32_t> dist_;
    std::vector<Link> link_;
    std::uint32_t end_cost_ = kInf;
    Link end_link_;
    int end_pen_ = 0;
};

Search::Search(const Screen& target, const TerminalCaps& caps, const BoundRules& rules)
    : target_(target),
      caps_(caps),
      ascii_repeats_only_(rules.repeat == Repeat::after_ascii_only),
      moves_(caps, target.rows, target.cols),
      pen_changes_(caps),
      cols_(target.cols),
      cells_(target.rows * target.cols) {
    // -1 is the default colour. It comes first so that index 0 is the default background, where
    // run() starts.
    std::vector<int> foregrounds = {-1};
    backgrounds_ = {-1};
    bool bold = false, reverse = false;
    for (const Cell& c : target.cells) {
        if (std::find(backgrounds_.begin(), backgrounds_.end(), c.background) == backgrounds_.end())
            backgrounds_.push_back(c.background);
        // matches() ignores the foreground of a blank, so counting it here would add pens for
        // nothing.
        if (plain_blank(c)) continue;
        if (std::find(foregrounds.begin(), foregrounds.end(), c.foreground) == foregrounds.end())
            foregrounds.push_back(c.foreground);
        bold = bold || c.bold;
        reverse = reverse || c.reverse;
    }
    // Every combination of what the screen uses: a pen the screen does not
    // use anywhere is never cheaper to pass through than one it does.
    for (int fg : foregrounds) {
        for (int bg : backgrounds_) {
            // Bold and reverse double the pens only when some cell uses them: 2 foregrounds, 3
            // backgrounds and bold give 12 pens, or 24 with line drawing.
            for (int b = 0; b <= (bold ? 1 : 0); ++b) {
                for (int r = 0; r <= (reverse ? 1 : 0); ++r)
                    pens_.push_back(Pen{fg, bg, b != 0, r != 0});
            }
        }
    }
    line_.assign(pens_.size(), false);
    // Each pen once more in the line-drawing set.
    if (rules.line_drawing && !caps.smacs.empty() && !caps.rmacs.empty()) {
        // The count is taken first because pens_ grows in the loop. Pen i and pen i + plain differ
        // only in the character set, and resize() marks just the new ones.
        const std::size_t plain = pens_.size();
        for (std::size_t i = 0; i < plain; ++i) pens_.push_back(pens_[i]);
        line_.resize(pens_.size(), true);
    }
    for (const Cell& c : target.cells) line_glyph_.push_back(in_line_drawing(c.glyph, caps.acsc));
    np_ = pens_.size();
    nb_ = backgrounds_.size();
    // Priced from the real strings, so that emit(), which builds them again, writes just what was
    // charged.
    pen_change_.resize(np_ * np_);
    for (std::size_t a = 0; a < np_; ++a) {
        for (std::size_t b = 0; b < np_; ++b)
            pen_change_[a * np_ + b] = static_cast<std::uint32_t>(
                pen_change(static_cast<int>(a), static_cast<int>(b)).size());
    }
    eraser_background_.assign(np_, -1);
    for (std::size_t i = 0; i < np_; ++i) {
        const Pen& p = pens_[i];
        // The search starts with this pen, in the ordinary character set.
        if (p == Pen{} && !line_[i]) default_pen_ = static_cast<int>(i);
        const int b =
            static_cast<int>(std::find(backgrounds_.begin(), backgrounds_.end(), p.background) -
                             backgrounds_.begin());
        // Without bce an erase paints the default background; libvterm
        // (like some terminals) keeps reverse video in erased cells.
        if (!p.reverse && (caps.erase_in_colour || p.background < 0)) {
            erasers_.push_back(static_cast<int>(i));
            eraser_background_[i] = b;
        }
    }
    cell_pens_.resize(static_cast<std::size_t>(cells_));
    for (int q = 0; q < cells_; ++q) {
        const Cell& c = target.cells[static_cast<std::size_t>(q)];
        for (std::size_t i = 0; i < np_; ++i) {
            if (matches(static_cast<int>(i), q))
                cell_pens_[static_cast<std::size_t>(q)].push_back(static_cast<int>(i));
        }
        // Stops early with the position, counted from 1, rather than searching a screen with a
        // cell no pen can print.
        if (cell_pens_[static_cast<std::size_t>(q)].empty()) {
            throw std::runtime_error("no pen paints row " + std::to_string(q / cols_ + 1) +
                                     " column " + std::to_string(q % cols_ + 1) + " ('" + c.glyph +
                                     "')");
        }
    }
    // Filled from right to left, with cells_ as the answer for nothing left to paint. For the four
    // cells A, blank, blank, B on the default background the entries are 0, 3, 3, 3 and 4.
    next_wrong_.assign(nb_, std::vector<int>(static_cast<std::size_t>(cells_ + 1), cells_));
    for (std::size_t b = 0; b < nb_; ++b) {
        for (int q = cells_ - 1; q >= 0; --q) {
            const Cell& c = target.cells[static_cast<std::size_t>(q)];
            const bool erased_right = plain_blank(c) && c.background == backgrounds_[b];
            next_wrong_[b][static_cast<std::size_t>(q)] =
                erased_right ? next_wrong_[b][static_cast<std::size_t>(q + 1)] : q;
        }
    }
    // Indexed by the length of the whole run. A repeat's price covers only what follows the first
    // glyph, which is charged as a print. Counts with no string stay kNever.
    repeat_.assign(static_cast<std::size_t>(cols_ + 1), kNever);
    erase_cells_.assign(static_cast<std::size_t>(cols_ + 1), kNever);
    for (int k = 1; k <= cols_; ++k) {
        const std::string tail = caps.repeat_tail(k);
        if (rules.repeat != Repeat::never && k >= 2 && !tail.empty())
            repeat_[static_cast<std::size_t>(k)] = static_cast<int>(tail.size());
        const std::string ech = TerminalCaps::with(caps.ech, k);
        if (!ech.empty()) erase_cells_[static_cast<std::size_t>(k)] = static_cast<int>(ech.size());
    }
    if (!caps.ed.empty()) erase_screen_ = static_cast<int>(caps.ed.size());
    if (!caps.el.empty()) erase_row_ = static_cast<int>(caps.el.size());
}

std::string Search::pen_change(int from, int to) const {
    const std::size_t a = static_cast<std::size_t>(from), b = static_cast<std::size_t>(to);
    std::string out = pen_changes_.bytes(pens_[a], pens_[b]);
    if (line_[a] != line_[b]) out += line_[b] ? caps_.smacs : caps_.rmacs;
    return out;
}

bool Search::matches(int pen, int cell) const {
    const Cell& c = target_.cells[static_cast<std::size_t>(cell)];
    // Without this a line-drawing pen would print an empty string and the cell would seem to cost
    // nothing.
    if (line_[static_cast<std::size_t>(pen)] && line_glyph_[static_cast<std::size_t>(cell)].empty())
        return false;
    const Pen& p = pens_[static_cast<std::size_t>(pen)];
    // A blank shows only its background, so a pen with another foreground or with bold will do;
    // other cells need an exact match.
    if (plain_blank(c)) return !p.reverse && p.background == c.background;
    return p == Pen{c.foreground, c.background, c.bold, c.reverse};
}

int Search::first_wrong(int cell, int screen, int row) const {
    if (cell >= cells_) return cells_;
    if (static_cast<std::size_t>(row) == nb_)
        return next_wrong_[static_cast<std::size_t>(screen)][static_cast<std::size_t>(cell)];
    const int row_end = (cell / cols_ + 1) * cols_;
    const int q = next_wrong_[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell)];
    // A row erase reaches only to the row's end. On an 80-column screen, from cell 10 the row's
    // table decides up to cell 79 and the screen's from cell 80 on.
    if (q < row_end) return q;
    return row_end >= cells_
               ? cells_
               : next_wrong_[static_cast<std::size_t>(screen)][static_cast<std::size_t>(row_end)];
}

// Where the cursor may go from `cell` before painting again: straight to
// `wrong`, the next cell that needs it, or to a cell before it that is
// cheaper to reach, to print over the cells between. Landing on a cell
// before `wrong` costs at least a byte more to get on to `wrong`, and a
// byte for every row crossed; so only landings cheaper than that by a byte
// are kept.
const std::vector<std::pair<int, int>>& Search::landings(int cell, int kind, int wrong) {
    const std::uint64_t key =
        (static_cast<std::uint64_t>(cell) * 2 + static_cast<std::uint64_t>(kind)) *
            static_cast<std::uint64_t>(cells_ + 1) +
        static_cast<std::uint64_t>(wrong);
    auto found = landings_.find(key);
    if (found != landings_.end()) return found->second;
    // References into an unordered_map survive later insertions, so the returned list stays valid
    // as the cache grows.
    std::vector<std::pair<int, int>>& out = landings_[key];
    const CursorAt from = cursor(cell, kind);
    const int direct = moves_.cost(from, wrong / cols_, wrong % cols_);
    // With no way to `wrong` the empty list is kept too, and the state has no move onward.
    if (direct >= kNever) return out;
    out.emplace_back(wrong, direct);
    // A cursor on `cell` needs no move there, but one still at the end of the row before may land
    // on it. With a direct cost of 6 and `wrong` in row 10, rows before 4 are not tried.
    const int lowest = std::max(kind == 0 ? cell + 1 : cell, (wrong / cols_ - direct) * cols_);
    for (int q = std::max(lowest, 0); q < wrong; ++q) {
        const int m = moves_.cost(from, q / cols_, q % cols_);
        // At a direct cost of 6, a landing for 4 is kept and one for 5 is dropped.
        if (m + 1 < direct) out.emplace_back(q, m);
    }
    return out;
}

void Search::relax(std::size_t to, std::uint32_t cost, std::size_t from, Step step, int arg) {
    // Strictly less, so the first of equally cheap paths stays. The cost and the link change
    // together, or stream() would follow a path other than the one priced.
    if (cost < dist_[to]) {
        dist_[to] = cost;
        link_[to] = Link{static_cast<std::uint32_t>(from), step, static_cast<std::uint16_t>(arg)};
    }
}

void Search::finish(std::uint32_t cost, std::size_t from, Step step, int arg, int pen) {
    // Back to the ordinary set at the end: text after the stream must read
    // as text.
    if (line_[static_cast<std::size_t>(pen)])
        cost += static_cast<std::uint32_t>(caps_.rmacs.size());
    // The end is not a state with an index, so its cost, link and pen are kept apart from dist_
    // and link_.
    if (cost < end_cost_) {
        end_cost_ = cost;
        end_link_ = Link{static_cast<std::uint32_t>(from), step, static_cast<std::uint16_t>(arg)};
        end_pen_ = pen;
    }
}

bool Search::after(int cell, int row_state, int& next, int& kind, int& row) const {
    next = cell + 1;
    if (next % cols_ != 0) {
        kind = 0;
        row = row_state;
        return true;
    }
    // A row erase does not carry over to the next row.
    row = static_cast<int>(nb_);
    if (!caps_.auto_margins) {
        kind = 1;  // stays in the last column: the next glyph needs a move first
        return true;
    }
    if (!caps_.wrap_pending) {
        kind = 0;  // already on the next row; in the last row it would scroll
        return next < cells_;
    }
    // With a wrap pending the next glyph wraps by itself, so run() may print straight from kind 1.
    kind = 1;
    return true;
}

Painting Search::run() {
    // The product of the ranges packed by state(): 1920 cells with nb_ 2 and np_ 4 make 92160
    // states.
    const std::size_t total = static_cast<std::size_t>(cells_) * 2 * nb_ * (nb_ + 1) * np_;
    dist_.assign(total, kInf);
    link_.assign(total, Link{});
    const int no_row = static_cast<int>(nb_);
    const int default_background = 0;  // backgrounds_[0] is -1
    // Assumes a terminal already cleared to the default background, with the cursor at the top
    // left, the default pen and the ordinary character set; no bytes are charged for getting
    // there.
    dist_[state(0, 0, default_background, no_row, default_pen_)] = 0;
    const bool print_after_wrap = caps_.auto_margins && caps_.wrap_pending;

    // Scratch space for enter(). An entry holds only for the current cell, kind, pass, screen and
    // row, so enter(x) must come before reading entry x.
    std::vector<std::uint32_t> entry(np_);
    std::vector<std::size_t> entry_from(np_);
    std::vector<int> live;
    for (int p = 0; p < cells_; ++p) {
        const int row_end = (p / cols_ + 1) * cols_;
        const Cell& here = target_.cells[static_cast<std::size_t>(p)];
        for (int kind = 0; kind < 2; ++kind) {
            // Kind 1 exists only at the start of a row that has another before it.
            if (kind == 1 && (p % cols_ != 0 || p == 0)) continue;
            for (int pass = 0; pass < 3; ++pass) {
                // Erases first (the whole screen's, then the row's), so that
                // what comes after them starts from every pen and erase.
                if (kind == 1 && pass < 2) continue;
                for (int screen = 0; screen < static_cast<int>(nb_); ++screen) {
                    for (int row = 0; row <= no_row; ++row) {
                        if (kind == 1 && row != no_row) continue;
                        live.clear();
                        for (std::size_t pen = 0; pen < np_; ++pen) {
                            if (dist_[state(p, kind, screen, row, static_cast<int>(pen))] != kInf)
                                live.push_back(static_cast<int>(pen));
                        }
                        // Besides saving time, this keeps kInf out of the sums below: enter() adds
                        // prices to live states only, where the unsigned sum does not start from
                        // the largest value.
                        if (live.empty()) continue;
                        // The cheapest way into each pen from here.
                        auto enter = [&](int x) {
                            // A pen change is charged as part of the step that needs the new pen,
                            // so there is no separate step for it.
                            std::uint32_t best = kInf;
                            std::size_t from = 0;
                            for (int a : live) {
                                const std::size_t s = state(p, kind, screen, row, a);
                                const std::uint32_t c =
                                    dist_[s] + pen_change_[static_cast<std::size_t>(a) * np_ +
                                                           static_cast<std::size_t>(x)];
                                if (c < best) {
                                    best = c;
                                    from = s;
                                }
                            }
                            entry[static_cast<std::size_t>(x)] = best;
                            entry_from[static_cast<std::size_t>(x)] = from;
                        };
                        if (pass == 0 && erase_screen_ < kNever) {
                            for (int x : erasers_) {
                                enter(x);
                                const int b = eraser_background_[static_cast<std::size_t>(x)];
                                // Skips an erase that would change nothing. Otherwise the new
                                // state drops the row's erase, as the whole screen's covers it.
                                if (b == screen && row == no_row) continue;
                                relax(state(p, 0, b, no_row, x),
                                      entry[static_cast<std::size_t>(x)] +
                                          static_cast<std::uint32_t>(erase_screen_),
                                      entry_from[static_cast<std::size_t>(x)], Step::kEraseScreen,
                                      0);
                            }
                            continue;
                        }
                        if (pass == 1 && erase_row_ < kNever) {
                            for (int x : erasers_) {
                                const int b = eraser_background_[static_cast<std::size_t>(x)];
                                // The row already shows this background, from its own erase or
                                // from the screen's.
                                if (b == row || (row == no_row && b == screen)) continue;
                                enter(x);
                                relax(state(p, 0, screen, b, x),
                                      entry[static_cast<std::size_t>(x)] +
                                          static_cast<std::uint32_t>(erase_row_),
                                      entry_from[static_cast<std::size_t>(x)], Step::kEraseRow, 0);
                            }
                            continue;
                        }
                        if (pass != 2) continue;
                        const int wrong = first_wrong(p, screen, row);
                        if (wrong == cells_) {
                            for (int a : live) {
                                const std::size_t s = state(p, kind, screen, row, a);
                                finish(dist_[s], s, Step::kDone, 0, a);
                            }
                            continue;  // painting more can only cost more
                        }
                        // Print here, alone or repeated along the row.
                        if (kind == 0 || print_after_wrap) {
                            for (int x : cell_pens_[static_cast<std::size_t>(p)]) {
                                enter(x);
                                const std::uint32_t base =
                                    entry[static_cast<std::size_t>(x)] +
                                    static_cast<std::uint32_t>(glyph_bytes(x, p).size());
                                const std::size_t from = entry_from[static_cast<std::size_t>(x)];
                                int next = 0, next_kind = 0, next_row = 0;
                                if (p + 1 == cells_) {
                                    // On such a terminal a glyph in the last cell would scroll the
                                    // screen, so this is not a way to end.
                                    if (caps_.auto_margins && !caps_.wrap_pending) continue;
                                    finish(base, from, Step::kPrint, 0, x);
                                    continue;
                                }
                                const int this_row = kind == 0 ? row : no_row;
                                if (after(p, this_row, next, next_kind, next_row))
                                    relax(state(next, next_kind, screen, next_row, x), base, from,
                                          Step::kPrint, 0);
                                // Under the ASCII-only rule a glyph must be a single byte in the
                                // ordinary set, so line-drawing pens never repeat there.
                                const bool repeatable =
                                    !ascii_repeats_only_ ||
                                    (!line_[static_cast<std::size_t>(x)] && here.glyph.size() == 1);
                                // A run stays in its row and ends at the first cell with another
                                // glyph or one this pen cannot paint. Each length on the way is
                                // tried, since a shorter run may lead to a cheaper continuation.
                                for (int k = 2; repeatable && p + k <= row_end; ++k) {
                                    const int q = p + k - 1;
                                    if (target_.cells[static_cast<std::size_t>(q)].glyph !=
                                            here.glyph ||
                                        !matches(x, q))
                                        break;
                                    const int tail = repeat_[static_cast<std::size_t>(k)];
                                    if (tail >= kNever) break;
                                    // A one-byte glyph with a five-byte tail costs 6 for a run of
                                    // 20 instead of 20.
                                    const std::uint32_t cost =
                                        base + static_cast<std::uint32_t>(tail);
                                    if (q + 1 == cells_) {
                                        if (!(caps_.auto_margins && !caps_.wrap_pending))
                                            finish(cost, from, Step::kRepeat, k, x);
                                        continue;
                                    }
                                    if (after(q, this_row, next, next_kind, next_row))
                                        relax(state(next, next_kind, screen, next_row, x), cost,
                                              from, Step::kRepeat, k);
                                }
                            }
                        }
                        // Move on without painting.
                        if (kind == 1 || wrong > p)
                            for (const auto& [to, m] : landings(p, kind, wrong)) {
                                // The row's erase still counts only after a landing in the same
                                // row.
                                const int to_row =
                                    to / cols_ == p / cols_ && kind == 0 ? row : no_row;
                                for (int a : live) {
                                    const std::size_t s = state(p, kind, screen, row, a);
                                    relax(state(to, 0, screen, to_row, a),
                                          dist_[s] + static_cast<std::uint32_t>(m), s, Step::kMove,
                                          0);
                                }
                            }
                        // Erase cells here, then move on past them.
                        if (kind == 0) {
                            // Erasing cells leaves the cursor where it is, and no state records
                            // cells erased ahead. So the erase and the move past it form one step,
                            // which lands on the next wrong cell.
                            for (int x : erasers_) {
                                const int bg = pens_[static_cast<std::size_t>(x)].background;
                                bool entered = false;
                                for (int n = 1; p + n <= row_end; ++n) {
                                    const Cell& c =
                                        target_.cells[static_cast<std::size_t>(p + n - 1)];
                                    if (!plain_blank(c) || c.background != bg) break;
                                    const int ech = erase_cells_[static_cast<std::size_t>(n)];
                                    if (ech >= kNever) break;
                                    if (!entered) {
                                        enter(x);
                                        entered = true;
                                    }
                                    const int past = p + n;
                                    // When the erase reaches the end of the row, the search goes
                                    // on in the next one, where this row's erase does not count.
                                    const int next_wrong = past < row_end
                                                               ? first_wrong(past, screen, row)
                                                               : first_wrong(past, screen, no_row);
                                    const std::uint32_t base = entry[static_cast<std::size_t>(x)] +
                                                               static_cast<std::uint32_t>(ech);
                                    const std::size_t from =
                                        entry_from[static_cast<std::size_t>(x)];
                                    // Nothing is left to paint, so no move is charged; emit()
                                    // writes none either.
                                    if (next_wrong == cells_) {
                                        finish(base, from, Step::kEraseCells, n, x);
                                        continue;
                                    }
                                    // Priced from p, not from p + n: after erasing 5 cells at
                                    // column 10, the move to column 15 still starts at 10.
                                    const int m = moves_.cost(cursor(p, 0), next_wrong / cols_,
                                                              next_wrong % cols_);
                                    if (m >= kNever) continue;
                                    const int to_row =
                                        next_wrong / cols_ == p / cols_ ? row : no_row;
                                    relax(state(next_wrong, 0, screen, to_row, x),
                                          base + static_cast<std::uint32_t>(m), from,
                                          Step::kEraseCells, n);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    if (end_cost_ == kInf) throw std::runtime_error("no way to paint this screen on " + caps_.name);
    Painting out;
    out.bytes = end_cost_;
    out.stream = stream();
    // enacs is needed only when the stream switches character sets. It is returned apart and is
    // not counted in bytes.
    if (!caps_.smacs.empty() && out.stream.find(caps_.smacs) != std::string::npos)
        out.setup = caps_.enacs;
    // Prices and strings are worked out in separate places, so a mismatch means the search
    // compared wrong costs and its result cannot be used.
    if (out.stream.size() != out.bytes) {
        std::fprintf(stderr, "fewest_bytes: priced %zu bytes, wrote %zu\n", out.bytes,
                     out.stream.size());
        std::abort();
    }
    return out;
}

// Undoes state(): the pen is the remainder by np_, the row and screen parts are divided away, and
// what is left holds the kind in its lowest bit. Index 165 from the example there gives pen 1,
// then 41, 13 and 6, so kind 0 and cell 3.
std::string Search::emit(std::size_t from, std::size_t to, Step step, int arg, int to_pen) const {
    std::size_t s = from;
    const int from_pen = static_cast<int>(s % np_);
    s /= np_;
    s /= nb_ + 1;
    s /= nb_;
    const int from_kind = static_cast<int>(s % 2);
    const int cell = static_cast<int>(s / 2);
    // kInf marks the end of the stream, where move_on() has nothing to write.
    const int to_cell = to == kInf ? cells_ : static_cast<int>(to / np_ / (nb_ + 1) / nb_ / 2);
    const std::string pen = pen_change(from_pen, to_pen);
    const std::string& glyph = glyph_bytes(to_pen, cell);
    auto move_on = [&](int from_cell, int kind) {
        if (to_cell >= cells_) return std::string();
        return moves_.bytes(cursor(from_cell, kind), to_cell / cols_, to_cell % cols_);
    };
    switch (step) {
        case Step::kDone:
            return {};
        case Step::kPrint:
            return pen + glyph;
        case Step::kRepeat:
            return pen + glyph + caps_.repeat_tail(arg);
        case Step::kEraseScreen:
            return pen + caps_.ed;
        case Step::kEraseRow:
            return pen + caps_.el;
        case Step::kEraseCells:
            return pen + TerminalCaps::with(caps_.ech, arg) + move_on(cell, 0);
        // The pen is the same on both sides of a move, so no pen change is written.
        case Step::kMove:
            return move_on(cell, from_kind);
    }
    return {};
}

std::string Search::stream() const {
    // From the end back to the start, then each step's bytes in order.
    struct Taken {
        std::size_t from, to;
        Step step;
        int arg, pen;
    };
    std::vector<Taken> taken;
    // The last step comes from end_link_, as the end has no entry in link_.
    taken.push_back({end_link_.from, kInf, end_link_.step, end_link_.arg, end_pen_});
    // Stops at the start state: its cost is 0, so relax() never gives it a link.
    for (std::size_t s = end_link_.from; link_[s].from != kInf; s = link_[s].from) {
        taken.push_back({link_[s].from, s, link_[s].step, link_[s].arg, static_cast<int>(s % np_)});
    }
    std::string out;
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        out += emit(it->from, it->to, it->step, it->arg, it->pen);
    // Matches the bytes finish() added to the cost for ending in the line-drawing set.
    if (line_[static_cast<std::size_t>(end_pen_)]) out += caps_.rmacs;
    return out;
}

}  // namespace

// Throws std::runtime_error when a cell has no pen or when no path reaches the end.
Painting fewest_bytes(const Screen& target, const TerminalCaps& caps, const BoundRules& rules) {
    return Search(target, caps, rules).run();
}

// Returns only a painting whose replay matches the target, and aborts otherwise. The setup is
// replayed first, ahead of the stream that may depend on it. The replay shows that the stream
// paints the screen, not that nothing shorter exists.
Painting proven_fewest_bytes(const Screen& target, const TerminalCaps& caps,
                             const BoundRules& rules) {
    Painting p = fewest_bytes(target, caps, rules);
    const std::string difference =
        first_difference(target, replay(p.setup + p.stream, target.rows, target.cols));
    if (!difference.empty()) {
        std::fprintf(stderr,
                     "fewest_bytes: the %zu-byte stream priced for %s does not paint the "
                     "screen; %s\n",
                     p.bytes, caps.name.c_str(), difference.c_str());
        std::abort();
    }
    return p;
}

}  // namespace bench
