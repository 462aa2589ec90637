#include "terminal/frame_writer.h"

#include <algorithm>
#include <map>
#include <vector>

#include "model/cp437.h"

namespace cemenu {
namespace {

// The box glyphs the screens use, as VT100 line-drawing letters.
char line_drawing_letter(char32_t glyph) {
    switch (glyph) {
        case U'\u2554':  // ╔
            return 'l';
        case U'\u2557':  // ╗
            return 'k';
        case U'\u255A':  // ╚
            return 'm';
        case U'\u255D':  // ╝
            return 'j';
        case U'\u2551':  // ║
            return 'x';
        case U'\u2550':  // ═
        case U'\u2500':  // ─
            return 'q';
        default:
            return 0;
    }
}

// What a terminal without line drawing shows instead.
char plain_stand_in(char letter) {
    switch (letter) {
        case 'x':
            return '|';
        case 'q':
            return '-';
        default:
            return '+';
    }
}

// Repeats of one move string, when it is short enough to be worth it.
std::string times(const std::string& step, int n) {
    std::string out;
    if (step.empty() || n > 8) return out;
    for (int i = 0; i < n; ++i) out += step;
    return out;
}

// The shorter of two candidate moves. A move to another cell is never
// empty: an empty candidate is a capability that could not be filled in.
void keep_shorter(std::optional<std::string>& best, const std::string& candidate) {
    if (candidate.empty()) return;
    if (!best || candidate.size() < best->size()) best = candidate;
}

}  // namespace

FrameWriter::FrameWriter(const Capabilities& capabilities, bool utf8)
    : caps_(capabilities), utf8_(utf8) {
    if (!utf8_ && !caps_.smacs.empty()) line_drawing_map_ = caps_.acsc;
    // A terminal starts with its cursor shown; after another program had
    // it, nothing is taken for granted (see forget).
    s_.cursor_visible = true;
}

void FrameWriter::forget() {
    s_ = State{};
}

namespace {

bool may_differ(const BlockRows* rows, int block_row) {
    const auto row = static_cast<std::size_t>(block_row);
    return rows == nullptr || (row < rows->size() && rows->test(row));
}

}  // namespace

std::string FrameWriter::frame(const WindowPicture& target, long beeps,
                               const BlockRows* rows_that_may_differ) {
    const bool known = s_.shown && s_.shown->same_layout(target);
    const BlockRows* rows = known ? rows_that_may_differ : nullptr;
    // When much of the window changes, clearing it first may be cheaper:
    // both ways are written, the shorter is sent. Only the block can
    // change: what lies outside it stays blank.
    const bool try_clear = known && changed_cells(target, rows) * 4 > target.cells.size();
    s_.out.clear();
    std::optional<State> start;
    if (try_clear) start = s_;
    paint(target, !known, rows);
    if (start) {
        State changed = std::move(s_);
        s_ = std::move(*start);
        paint(target, true, nullptr);
        if (changed.out.size() <= s_.out.size()) s_ = std::move(changed);
    }
    for (long i = 0; i < beeps; ++i) out_ += caps_.bel;
    return out_;
}

std::size_t FrameWriter::changed_cells(const WindowPicture& target, const BlockRows* rows) const {
    std::size_t changed = 0;
    const auto cols = static_cast<std::size_t>(target.block_cols);
    for (int row = 0; row < target.block_rows; ++row) {
        if (!may_differ(rows, row)) continue;
        const std::size_t start = static_cast<std::size_t>(row) * cols;
        for (std::size_t i = start; i < start + cols; ++i) {
            if (!(target.cells[i] == s_.shown->cells[i])) ++changed;
        }
    }
    return changed;
}

void FrameWriter::paint(const WindowPicture& target, bool from_clear, const BlockRows* rows) {
    // A cursor that goes away is hidden before the cells change; one that
    // appears is shown only after them, never on a half-drawn screen.
    if (!target.cursor_visible && s_.cursor_visible != false) {
        out_ += caps_.civis;
        s_.cursor_visible = false;
    }
    if (from_clear) start_clean(target);
    for (int row = target.top; row < target.top + target.block_rows; ++row) {
        if (from_clear || may_differ(rows, row - target.top)) paint_row(target, row);
    }
    if (target.cursor_visible) {
        write_cursor_cell(target);
        move_to(target.cursor_row, target.cursor_col);
        if (s_.cursor_visible != true) {
            out_ += caps_.cnorm;
            s_.cursor_visible = true;
        }
    }
}

// Some terminals (alacritty) draw the cursor in the text colour of the
// cell under it, and an erased cell keeps only the background there: the
// cursor would be the theme's grey on the menu's grey. A written blank
// carries its own text colour.
void FrameWriter::write_cursor_cell(const WindowPicture& target) {
    const int row = target.cursor_row;
    const int col = target.cursor_col;
    if (!target.in_block(row, col) || !s_.shown->in_block(row, col)) return;
    const auto at =
        static_cast<std::size_t>(row - target.top) * static_cast<std::size_t>(target.block_cols) +
        static_cast<std::size_t>(col - target.left);
    if (at < s_.erased.size() && s_.erased[at]) put_run(target.at(row, col), row, col, 1);
}

void FrameWriter::note_erased(int row, int from_col, int to_col, bool erased) {
    const WindowPicture& shown = *s_.shown;
    if (s_.erased.size() != shown.cells.size()) s_.erased.assign(shown.cells.size(), false);
    const int first = std::max(from_col, shown.left);
    const int end = std::min(to_col, shown.block_end_col());
    if (row < shown.top || row >= shown.top + shown.block_rows || first >= end) return;
    const auto start =
        static_cast<std::size_t>(row - shown.top) * static_cast<std::size_t>(shown.block_cols);
    for (int c = first; c < end; ++c)
        s_.erased[start + static_cast<std::size_t>(c - shown.left)] = erased;
}

// Clears the window in the look most of its blank cells have, where
// erasing fills with it, so that those cells need nothing more.
void FrameWriter::start_clean(const WindowPicture& target) {
    WindowPicture shown(target.rows, target.cols, target.top, target.left, target.block_rows,
                        target.block_cols);
    if (caps_.clear_all.empty()) {
        // No way to clear: every cell of the block is painted; what lies
        // outside it is left as it is.
        for (ShownCell& cell : shown.cells) cell.glyph = U'\uFFFF';
        s_.shown = std::move(shown);
        s_.erased.assign(s_.shown->cells.size(), false);
        return;
    }
    Look clear_look;
    // Outside the block every cell is a blank in the default look, and
    // stays one: the window is cleared in that look whenever there is an
    // outside.
    const bool block_is_window =
        target.block_rows == target.rows && target.block_cols == target.cols;
    if (caps_.quirks.bce && block_is_window) {
        std::map<std::tuple<int, int>, int> counts;
        for (const ShownCell& cell : target.cells) {
            if (cell.glyph == U' ' && erasable(cell.look)) {
                ++counts[{cell.look.foreground, cell.look.background}];
            }
        }
        int best = 0;
        for (const auto& [colours, n] : counts) {
            if (n > best) {
                best = n;
                clear_look.foreground = std::get<0>(colours);
                clear_look.background = std::get<1>(colours);
            }
        }
    }
    set_look(clear_look);
    out_ += caps_.clear_all;
    for (ShownCell& cell : shown.cells) cell.look = clear_look;
    s_.shown = std::move(shown);
    s_.erased.assign(s_.shown->cells.size(), true);
    s_.cursor = Cursor{0, 0, false};
}

// Erasing takes the current colours only where the terminal is trusted to
// (bce); bold and reverse are left out, as terminals differ in what they
// keep.
bool FrameWriter::erasable(const Look& look) const {
    if (look.bold || look.reverse) return false;
    return caps_.quirks.bce || (look.foreground == -1 && look.background == -1);
}

void FrameWriter::paint_row(const WindowPicture& target, int row) {
    WindowPicture& shown = *s_.shown;
    const int end = target.block_end_col();
    for (int col = target.left; col < end;) {
        if (shown.at(row, col) == target.at(row, col)) {
            ++col;
            continue;
        }
        if (erase_rest_of_row(target, row, col)) return;
        const ShownCell& cell = target.at(row, col);
        int count = 1;
        while (col + count < end && target.at(row, col + count) == cell) ++count;
        // Cells at the end of the run that already show right stay as they are.
        while (count > 1 && shown.at(row, col + count - 1) == cell) --count;
        put_run(cell, row, col, count);
        col += count;
    }
}

// When the rest of the row is blank in one look, one erase paints it.
bool FrameWriter::erase_rest_of_row(const WindowPicture& target, int row, int col) {
    if (caps_.el.empty()) return false;
    const ShownCell& first = target.at(row, col);
    if (first.glyph != U' ' || !erasable(first.look)) return false;
    // The erase goes to the window's edge: past the block, what it leaves
    // must be the blank that is there.
    const int end = target.block_end_col();
    if (end < target.cols && !(first == ShownCell{})) return false;
    int wrong = 0;
    for (int c = col; c < end; ++c) {
        if (!(target.at(row, c) == first)) return false;
        if (!(s_.shown->at(row, c) == first)) ++wrong;
    }
    // A single blank costs one byte; an erase at least three.
    if (wrong < 2 && col != target.cols - 1) return false;
    move_to(row, col);
    set_look(first.look);
    out_ += caps_.el;
    for (int c = col; c < end; ++c) s_.shown->at(row, c) = first;
    note_erased(row, col, end, true);
    return true;
}

// Filling in a capability's parameters is the writer's most frequent
// job; each result is kept.
const std::string& FrameWriter::param(const std::string& capability, int p1, int p2) const {
    const Key key{&capability, p1, p2};
    auto found = formatted_.find(key);
    if (found == formatted_.end()) {
        found =
            formatted_.emplace(key, p2 < 0 ? format(capability, p1) : format(capability, p1, p2))
                .first;
    }
    return found->second;
}

const std::string& FrameWriter::repeat(int count) const {
    auto found = repeats_.find(count);
    if (found == repeats_.end())
        found = repeats_.emplace(count, repeat_tail(caps_.rep, count)).first;
    return found->second;
}

void FrameWriter::put_run(const ShownCell& cell, int row, int col, int count) {
    const bool last_cell = row == s_.shown->rows - 1 && col + count == s_.shown->cols;
    if (last_cell && caps_.am && !caps_.xenl) {
        // Writing the window's last cell would scroll this terminal.
        --count;
        if (count == 0) return;
    }
    move_to(row, col);
    set_look(cell.look);
    const Encoded glyph = encode(cell.glyph);
    set_charset(glyph.line_drawing);
    out_ += glyph.bytes;
    int left = count - 1;
    if (left > 0 && !glyph.line_drawing && caps_.quirks.rep) {
        const std::string& tail = repeat(count);
        if (!tail.empty() && tail.size() < glyph.bytes.size() * static_cast<std::size_t>(left)) {
            out_ += tail;
            left = 0;
        }
    }
    for (; left > 0; --left) out_ += glyph.bytes;
    for (int c = col; c < col + count; ++c) s_.shown->at(row, c) = cell;
    note_erased(row, col, col + count, false);

    const int end = col + count;
    if (end < s_.shown->cols) {
        s_.cursor = Cursor{row, end, false};
    } else if (caps_.am && caps_.xenl) {
        s_.cursor = Cursor{row, s_.shown->cols - 1, true};
    } else if (caps_.am) {
        s_.cursor = Cursor{};  // wrapped: not worth following
    } else {
        s_.cursor = Cursor{row, s_.shown->cols - 1, false};
    }
}

// The cheapest way from where the cursor stands to (row, col): an address,
// a column or row address, relative moves, a carriage return and line
// feeds, or writing again the cells in between when they show right.
void FrameWriter::move_to(int row, int col) {
    if (s_.cursor.row == row && s_.cursor.col == col && !s_.cursor.pending_wrap) return;
    std::optional<std::string> best;
    keep_shorter(best, param(caps_.cup, row, col));
    if (s_.cursor.row >= 0) {
        // Waiting to wrap, a cursor is only moved by a carriage return or
        // an absolute move; anything else reads differently by terminal.
        std::vector<std::pair<std::string, int>> starts;  // prefix, column after it
        if (s_.cursor.pending_wrap) {
            starts.emplace_back(caps_.cr, 0);
        } else {
            starts.emplace_back("", s_.cursor.col);
        }
        for (const auto& [prefix, from_col] : starts) {
            std::vector<std::string> verticals;
            const int down = row - s_.cursor.row;
            if (down == 0) {
                verticals.emplace_back();
            } else {
                if (!caps_.vpa.empty()) verticals.push_back(param(caps_.vpa, row));
                if (down > 0) {
                    if (!caps_.cud.empty()) verticals.push_back(param(caps_.cud, down));
                    if (auto s = times(caps_.cud1, down); !s.empty()) verticals.push_back(s);
                } else {
                    if (!caps_.cuu.empty()) verticals.push_back(param(caps_.cuu, -down));
                    if (auto s = times(caps_.cuu1, -down); !s.empty()) verticals.push_back(s);
                }
            }
            // Writing cells again is only right on the cursor's own row.
            const std::string across = horizontal_move(down == 0 ? row : -1, from_col, col);
            if (from_col != col && across.empty()) continue;
            for (const std::string& vertical : verticals) {
                if (down != 0 && vertical.empty()) continue;
                keep_shorter(best, prefix + vertical + across);
            }
        }
        if (!caps_.hpa.empty() && row == s_.cursor.row) keep_shorter(best, param(caps_.hpa, col));
    }
    if (best) out_ += *best;  // cup always fills in; this is for a broken entry
    s_.cursor = Cursor{row, col, false};
}

// The cheapest move along a row; empty when there is none (or none needed).
// `row` is -1 when the cells on the way may not be written again.
std::string FrameWriter::horizontal_move(int row, int from_col, int to_col) const {
    if (from_col == to_col) return {};
    std::optional<std::string> best;
    if (!caps_.hpa.empty()) keep_shorter(best, param(caps_.hpa, to_col));
    if (to_col > from_col) {
        const int n = to_col - from_col;
        if (!caps_.cuf.empty()) keep_shorter(best, param(caps_.cuf, n));
        if (auto s = times(caps_.cuf1, n); !s.empty()) keep_shorter(best, s);
        if (row >= 0 && s_.look && n <= 8) {
            // The cells in between already show right: writing them again
            // in the current look moves the cursor as well.
            std::string again;
            bool fits = true;
            for (int c = from_col; c < to_col && fits; ++c) {
                const ShownCell& cell = s_.shown->at(row, c);
                const Encoded glyph = encode(cell.glyph);
                const bool charset_ok = glyph.line_drawing
                                            ? s_.charset == Charset::kLineDrawing
                                            : (utf8_ || s_.charset == Charset::kText);
                fits = cell.look == *s_.look && charset_ok;
                again += glyph.bytes;
            }
            if (fits) keep_shorter(best, again);
        }
    } else {
        const int n = from_col - to_col;
        if (!caps_.cub.empty()) keep_shorter(best, param(caps_.cub, n));
        if (auto s = times(caps_.cub1, n); !s.empty()) keep_shorter(best, s);
    }
    // From the start of the row.
    if (to_col == 0) {
        keep_shorter(best, caps_.cr);
    } else if (!caps_.cuf.empty()) {
        keep_shorter(best, caps_.cr + param(caps_.cuf, to_col));
    }
    return best.value_or(std::string());
}

// SGR as the difference from what the terminal has: sgr0 only where an
// attribute must go, op where a colour must go back to the default.
void FrameWriter::set_look(const Look& look) {
    if (s_.look && *s_.look == look) return;
    Look now = s_.look.value_or(Look{});
    const bool attribute_goes =
        !s_.look || (now.bold && !look.bold) || (now.reverse && !look.reverse);
    const bool colour_goes = (now.foreground != -1 && look.foreground == -1) ||
                             (now.background != -1 && look.background == -1);
    if (attribute_goes || (colour_goes && caps_.op.empty())) {
        out_ += caps_.sgr0;
        now = Look{};
        // sgr0 often ends the line-drawing set as well.
        if (caps_.quirks.sgr0_ends_line_drawing) {
            s_.charset = Charset::kText;
        } else if (!caps_.smacs.empty()) {
            s_.charset = Charset::kUnknown;
        }
    } else if (colour_goes) {
        out_ += caps_.op;
        now.foreground = -1;
        now.background = -1;
    }
    if (look.foreground != -1 && look.foreground != now.foreground) {
        out_ += param(caps_.setaf, look.foreground);
    }
    if (look.background != -1 && look.background != now.background) {
        out_ += param(caps_.setab, look.background);
    }
    if (look.bold && !now.bold) out_ += caps_.bold;
    if (look.reverse && !now.reverse) out_ += caps_.rev;
    s_.look = look;
}

void FrameWriter::set_charset(bool line_drawing) {
    if (line_drawing) {
        if (s_.charset != Charset::kLineDrawing) {
            // Some terminals (vt100) must be told which set is the
            // line-drawing one before they can switch to it.
            if (!s_.line_drawing_enabled) out_ += caps_.enacs;
            s_.line_drawing_enabled = true;
            out_ += caps_.smacs;
            s_.charset = Charset::kLineDrawing;
        }
    } else if (!utf8_ && s_.charset != Charset::kText) {
        out_ += caps_.rmacs;
        s_.charset = Charset::kText;
    }
}

FrameWriter::Encoded FrameWriter::encode(char32_t glyph) const {
    if (utf8_) {
        Encoded e;
        append_utf8(e.bytes, glyph);
        return e;
    }
    if (glyph >= 0x20 && glyph < 0x7F) return {std::string(1, static_cast<char>(glyph)), false};
    // Outside UTF-8 the box glyphs come from the terminal's line-drawing
    // set, or plain + - | where it has none.
    if (const char letter = line_drawing_letter(glyph)) {
        for (std::size_t i = 0; i + 1 < line_drawing_map_.size(); i += 2) {
            if (line_drawing_map_[i] == letter)
                return {std::string(1, line_drawing_map_[i + 1]), true};
        }
        return {std::string(1, plain_stand_in(letter)), false};
    }
    return {"?", false};
}

}  // namespace cemenu
