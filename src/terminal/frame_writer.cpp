#include "terminal/frame_writer.h"

#include <algorithm>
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

// A move string sent `n` times is worth pricing only for a few steps.
constexpr int kMostSteps = 8;

// Colours a look can have: the sixteen ANSI ones and the default (-1).
constexpr int kColours = 16;

}  // namespace

FrameWriter::FrameWriter(const Capabilities& capabilities, bool utf8)
    : caps_(capabilities),
      utf8_(utf8),
      cup_(caps_.cup),
      hpa_(caps_.hpa),
      vpa_(caps_.vpa),
      cuf_(caps_.cuf),
      cub_(caps_.cub),
      cud_(caps_.cud),
      cuu_(caps_.cuu),
      setaf_(caps_.setaf),
      setab_(caps_.setab) {
    if (!utf8_ && !caps_.smacs.empty()) line_drawing_map_ = caps_.acsc;
    setaf_.keep(0, kColours);
    setab_.keep(0, kColours);
    // The title, the largest frame, fits in this without growing.
    s_.out.reserve(4096);
    again_.reserve(kMostSteps * 4);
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
    keep_moves_for(target);
    s_.out.clear();
    // The other way starts from the same state, in storage kept from the
    // last time: copying into it allocates nothing once it has grown.
    if (try_clear) spare_.start_from(s_);
    paint(target, !known, rows);
    if (try_clear) {
        std::swap(s_, spare_);
        paint(target, true, nullptr);
        if (spare_.out.size() <= s_.out.size()) std::swap(s_, spare_);
    }
    for (long i = 0; i < beeps; ++i) out_ += caps_.bel;
    return out_;
}

void FrameWriter::prepare() {
    if (!s_.shown) return;
    const WindowPicture& shown = *s_.shown;
    keep_moves_for(shown);
    if (!spare_.shown || !spare_.shown->same_layout(shown)) {
        spare_.shown = WindowPicture(shown.rows, shown.cols, shown.top, shown.left,
                                     shown.block_rows, shown.block_cols);
    }
    spare_.erased.assign(shown.cells.size(), false);
    spare_.out.reserve(s_.out.capacity());
    // As many as the block has rows and columns, however large the window:
    // a move from the start of a row goes forward by a column's number.
    for (int row = shown.top; row < shown.top + shown.block_rows; ++row) vpa_(row);
    for (int n = 1; n <= shown.block_rows; ++n) {
        cud_(n);
        cuu_(n);
    }
    for (int col = shown.left; col < shown.block_end_col(); ++col) {
        hpa_(col);
        if (col > shown.block_cols) cuf_(col);
    }
    for (int n = 1; n <= shown.block_cols; ++n) {
        cuf_(n);
        cub_(n);
    }
}

void FrameWriter::State::start_from(const State& other) {
    out = other.out;
    cursor = other.cursor;
    look = other.look;
    charset = other.charset;
    line_drawing_enabled = other.line_drawing_enabled;
    cursor_visible = other.cursor_visible;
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
    const auto from = s_.erased.begin() + static_cast<std::ptrdiff_t>(start);
    std::fill(from + (first - shown.left), from + (end - shown.left), erased);
}

// Clears the window in the look most of its blank cells have, where
// erasing fills with it, so that those cells need nothing more.
void FrameWriter::start_clean(const WindowPicture& target) {
    // The picture of what shows is kept from frame to frame: painting from
    // clear fills it in again rather than making another.
    if (!s_.shown || !s_.shown->same_layout(target)) {
        s_.shown = WindowPicture(target.rows, target.cols, target.top, target.left,
                                 target.block_rows, target.block_cols);
    }
    WindowPicture& shown = *s_.shown;
    if (caps_.clear_all.empty()) {
        // No way to clear: every cell of the block is painted; what lies
        // outside it is left as it is.
        for (ShownCell& cell : shown.cells) cell = ShownCell{U'\uFFFF', Look{}};
        s_.erased.assign(shown.cells.size(), false);
        return;
    }
    Look clear_look;
    // Outside the block every cell is a blank in the default look, and
    // stays one: the window is cleared in that look whenever there is an
    // outside.
    const bool block_is_window =
        target.block_rows == target.rows && target.block_cols == target.cols;
    if (caps_.quirks.bce && block_is_window) {
        // By colour pair, the default (-1) first; another colour is never
        // erasable blank here.
        int counts[kColours + 1][kColours + 1] = {};
        for (const ShownCell& cell : target.cells) {
            const Look& look = cell.look;
            if (cell.glyph == U' ' && erasable(look) && look.foreground < kColours &&
                look.background < kColours) {
                ++counts[look.foreground + 1][look.background + 1];
            }
        }
        int best = 0;
        for (int f = 0; f <= kColours; ++f) {
            for (int b = 0; b <= kColours; ++b) {
                if (counts[f][b] > best) {
                    best = counts[f][b];
                    clear_look.foreground = static_cast<std::int8_t>(f - 1);
                    clear_look.background = static_cast<std::int8_t>(b - 1);
                }
            }
        }
    }
    set_look(clear_look);
    out_ += caps_.clear_all;
    for (ShownCell& cell : shown.cells) cell = ShownCell{U' ', clear_look};
    s_.erased.assign(shown.cells.size(), true);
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
    const int left = target.left;
    const int end = target.block_end_col();
    // Both pictures have the block in the same place: a row is cells side
    // by side in each, from the block's left column.
    const ShownCell* want = &target.at(row, left);
    const ShownCell* has = &s_.shown->at(row, left);
    const auto wanted = [&](int col) -> const ShownCell& { return want[col - left]; };
    const auto shown = [&](int col) -> const ShownCell& { return has[col - left]; };
    // Where the row's last run of one cell starts: from anywhere before
    // it, the rest of the row is not one blank, and no erase can paint it.
    int last_run = end - 1;
    while (last_run > left && wanted(last_run - 1) == wanted(end - 1)) --last_run;
    for (int col = left; col < end;) {
        const ShownCell& cell = wanted(col);
        if (shown(col) == cell) {
            ++col;
            continue;
        }
        if (col >= last_run && erase_rest_of_row(target, row, col)) return;
        int count = 1;
        while (col + count < end && wanted(col + count) == cell) ++count;
        // Cells at the end of the run that already show right stay as they are.
        while (count > 1 && shown(col + count - 1) == cell) --count;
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

// The moves a frame makes stay inside the block (and the cursor's cell,
// which is in it): those are kept; any other is filled in and kept apart.
void FrameWriter::keep_moves_for(const WindowPicture& target) {
    const Layout layout{target.rows, target.cols,       target.top,
                        target.left, target.block_rows, target.block_cols};
    if (layout == kept_for_) return;
    kept_for_ = layout;
    cup_.keep(target.top, target.block_rows, target.left, target.block_cols);
    vpa_.keep(target.top, target.block_rows);
    hpa_.keep(target.left, target.block_cols);
    cud_.keep(1, target.block_rows);
    cuu_.keep(1, target.block_rows);
    // From the start of a row, cuf goes as far as the block's last column.
    cuf_.keep(1, target.left + target.block_cols);
    cub_.keep(1, target.block_cols);
    repeats_.assign(static_cast<std::size_t>(target.block_cols) + 1, std::string());
    repeat_known_.assign(repeats_.size(), false);
}

std::string_view FrameWriter::repeat(int count) {
    const auto i = static_cast<std::size_t>(count);
    if (i >= repeats_.size()) return {};  // longer than the block: never asked
    if (!repeat_known_[i]) {
        repeats_[i] = repeat_tail(caps_.rep, count);
        repeat_known_[i] = true;
    }
    return repeats_[i];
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
        const std::string_view tail = repeat(count);
        if (!tail.empty() && tail.size() < glyph.bytes.size() * static_cast<std::size_t>(left)) {
            out_ += tail;
            left = 0;
        }
    }
    for (; left > 0; --left) out_ += glyph.bytes;
    std::fill_n(&s_.shown->at(row, col), count, cell);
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

void CursorMove::add(std::string_view text, int n) {
    pieces[count++] = Piece{text, n};
    size += text.size() * static_cast<std::size_t>(n);
}

void CursorMove::add(const CursorMove& other) {
    for (int i = 0; i < other.count; ++i) add(other.pieces[i].text, other.pieces[i].times);
}

void CursorMove::append_to(std::string& out) const {
    for (int i = 0; i < count; ++i) {
        for (int n = 0; n < pieces[i].times; ++n) out += pieces[i].text;
    }
}

void CursorMove::offer(std::string_view text, int times) {
    if (!beaten_by(text.size() * static_cast<std::size_t>(times))) return;
    count = 0;
    size = 0;
    add(text, times);
}

// The cheapest way from where the cursor stands to (row, col): an address,
// a column or row address, relative moves, a carriage return and line
// feeds, or writing again the cells in between when they show right. Each
// candidate is priced before it is made; of equal ones, the first stays.
void FrameWriter::move_to(int row, int col) {
    if (s_.cursor.row == row && s_.cursor.col == col && !s_.cursor.pending_wrap) return;
    CursorMove best;
    best.offer(cup_(row, col));
    if (s_.cursor.row >= 0) {
        // Waiting to wrap, a cursor is only moved by a carriage return or
        // an absolute move; anything else reads differently by terminal.
        const bool wrap = s_.cursor.pending_wrap;
        const int from_col = wrap ? 0 : s_.cursor.col;
        const int down = row - s_.cursor.row;
        // Writing cells again is only right on the cursor's own row.
        CursorMove across;
        horizontal_move(down == 0 ? row : -1, from_col, col, across);
        if (from_col == col || !across.none()) {
            const std::size_t around = (wrap ? caps_.cr.size() : 0) + across.size;
            // The carriage return, a vertical step sent `times` times, the
            // move across.
            const auto vertical = [&](std::string_view step, int times) {
                const std::size_t cost = step.size() * static_cast<std::size_t>(times);
                if (down != 0 && cost == 0) return;
                if (!best.beaten_by(around + cost)) return;
                best = CursorMove{};
                if (wrap) best.add(caps_.cr);
                if (cost != 0) best.add(step, times);
                best.add(across);
            };
            const auto steps = [&](const std::string& step, int n) {
                vertical(n <= kMostSteps ? std::string_view(step) : std::string_view(), n);
            };
            if (down == 0) {
                vertical({}, 1);
            } else {
                if (!caps_.vpa.empty()) vertical(vpa_(row), 1);
                if (down > 0) {
                    if (!caps_.cud.empty()) vertical(cud_(down), 1);
                    if (!caps_.cud1.empty()) steps(caps_.cud1, down);
                } else {
                    if (!caps_.cuu.empty()) vertical(cuu_(-down), 1);
                    if (!caps_.cuu1.empty()) steps(caps_.cuu1, -down);
                }
            }
        }
        if (!caps_.hpa.empty() && row == s_.cursor.row) best.offer(hpa_(col));
    }
    best.append_to(out_);  // cup always fills in; none is for a broken entry
    s_.cursor = Cursor{row, col, false};
}

// The cheapest move along a row, into `best`; none when there is none (or
// none is needed). `row` is -1 when the cells on the way may not be
// written again.
void FrameWriter::horizontal_move(int row, int from_col, int to_col, CursorMove& best) {
    if (from_col == to_col) return;
    // A step sent `n` times, when it is short enough to be worth pricing.
    const auto steps = [&](const std::string& step, int n) {
        if (n <= kMostSteps) best.offer(step, n);
    };
    if (!caps_.hpa.empty()) best.offer(hpa_(to_col));
    if (to_col > from_col) {
        const int n = to_col - from_col;
        if (!caps_.cuf.empty()) best.offer(cuf_(n));
        if (!caps_.cuf1.empty()) steps(caps_.cuf1, n);
        if (row >= 0 && s_.look && n <= kMostSteps) {
            // The cells in between already show right: writing them again
            // in the current look moves the cursor as well.
            // Outside the block a cell is a blank, read from the window.
            const WindowPicture& shown = *s_.shown;
            again_.clear();
            bool fits = true;
            for (int c = from_col; c < to_col && fits; ++c) {
                const ShownCell& cell = shown.at(row, c);
                const Encoded glyph = encode(cell.glyph);
                const bool charset_ok = glyph.line_drawing
                                            ? s_.charset == Charset::kLineDrawing
                                            : (utf8_ || s_.charset == Charset::kText);
                fits = cell.look == *s_.look && charset_ok;
                again_ += glyph.bytes;
            }
            if (fits) best.offer(again_);
        }
    } else {
        const int n = from_col - to_col;
        if (!caps_.cub.empty()) best.offer(cub_(n));
        if (!caps_.cub1.empty()) steps(caps_.cub1, n);
    }
    // From the start of the row.
    if (to_col == 0) {
        best.offer(caps_.cr);
    } else if (!caps_.cuf.empty() && !caps_.cr.empty()) {
        const std::string_view forward = cuf_(to_col);
        if (!forward.empty() && best.beaten_by(caps_.cr.size() + forward.size())) {
            best = CursorMove{};
            best.add(caps_.cr);
            best.add(forward);
        }
    }
}

void FrameWriter::set_look(const Look& look) {
    if (s_.look && *s_.look == look) return;
    if (caps_.quirks.sgr_joined) {
        set_look_in_one(look);
    } else {
        set_look_piece_by_piece(look);
    }
    s_.look = look;
}

// After sgr0, the character set is the text one only where sgr0 says so.
void FrameWriter::after_sgr0() {
    if (caps_.quirks.sgr0_ends_line_drawing) {
        s_.charset = Charset::kText;
    } else if (!caps_.smacs.empty()) {
        s_.charset = Charset::kUnknown;
    }
}

// One SGR for the whole change: each thing that goes is turned off by
// itself (bold 22, reverse 27, a colour back to the default 39 or 49),
// and sgr0 is sent only where nothing is known of the pen.
void FrameWriter::set_look_in_one(const Look& look) {
    std::string parameters;
    const auto add = [&](std::string_view more) {
        if (!parameters.empty()) parameters += ';';
        parameters += more;
    };
    // An entry without bold (or reverse) shows neither: nothing to turn
    // on or off.
    const bool has_bold = !caps_.bold.empty();
    const bool has_reverse = !caps_.rev.empty();
    Look now;
    if (s_.look) {
        now = *s_.look;
        if (has_bold && now.bold && !look.bold) add("22");
        if (has_reverse && now.reverse && !look.reverse) add("27");
        if (now.foreground != -1 && look.foreground == -1) add("39");
        if (now.background != -1 && look.background == -1) add("49");
    }
    if (look.foreground != -1 && look.foreground != now.foreground) {
        add(split_sgr(setaf_(look.foreground))->parameters);
    }
    if (look.background != -1 && look.background != now.background) {
        add(split_sgr(setab_(look.background))->parameters);
    }
    if (has_bold && look.bold && !now.bold) add(split_sgr(caps_.bold)->parameters);
    if (has_reverse && look.reverse && !now.reverse) add(split_sgr(caps_.rev)->parameters);
    if (s_.look) {
        // "ESC [ m" would turn everything off.
        if (parameters.empty()) return;
        out_ += "\x1b[";
        out_ += parameters;
        out_ += 'm';
        return;
    }
    after_sgr0();
    if (parameters.empty()) {
        out_ += caps_.sgr0;
        return;
    }
    // sgr0 with the rest after its own parameters, and what it sends
    // around them (the text character set) kept.
    const std::optional<SgrPieces> reset = split_sgr(caps_.sgr0);
    out_ += reset->before;
    out_ += "\x1b[";
    out_ += reset->parameters.empty() ? "0" : reset->parameters;
    out_ += ';';
    out_ += parameters;
    out_ += 'm';
    out_ += reset->after;
}

// SGR as the difference from what the terminal has: sgr0 only where an
// attribute must go, op where a colour must go back to the default.
void FrameWriter::set_look_piece_by_piece(const Look& look) {
    Look now = s_.look.value_or(Look{});
    const bool attribute_goes =
        !s_.look || (now.bold && !look.bold) || (now.reverse && !look.reverse);
    const bool colour_goes = (now.foreground != -1 && look.foreground == -1) ||
                             (now.background != -1 && look.background == -1);
    if (attribute_goes || (colour_goes && caps_.op.empty())) {
        out_ += caps_.sgr0;
        now = Look{};
        after_sgr0();
    } else if (colour_goes) {
        out_ += caps_.op;
        now.foreground = -1;
        now.background = -1;
    }
    if (look.foreground != -1 && look.foreground != now.foreground) {
        out_ += setaf_(look.foreground);
    }
    if (look.background != -1 && look.background != now.background) {
        out_ += setab_(look.background);
    }
    if (look.bold && !now.bold) out_ += caps_.bold;
    if (look.reverse && !now.reverse) out_ += caps_.rev;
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
