// Turns what the window should show into the bytes that make the terminal
// show it: only the cells that differ from what it shows now, with the
// cheapest cursor moves and colour changes its terminfo entry offers, runs
// of one glyph as REP where the terminal showed it draws them, and erasing
// where it is trusted to fill with the current background. One string a
// frame, so that a frame goes out in one write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/capabilities.h"
#include "terminal/filled_in.h"
#include "terminal/window_picture.h"

namespace cemenu {

// A cursor move as pieces of capabilities already filled in, each sent
// `times` times: the candidates are priced without being written out.
struct CursorMove {
    struct Piece {
        std::string_view text;
        int times;
    };
    Piece pieces[4];
    int count = 0;
    std::size_t size = 0;
    bool none() const { return count == 0; }
    // Whether a candidate of `cost` bytes is cheaper than this one. A move
    // to another cell is never empty: an empty candidate is a capability
    // that could not be filled in.
    bool beaten_by(std::size_t cost) const { return cost != 0 && (none() || cost < size); }
    // Becomes `text` sent `times` times where that is cheaper.
    void offer(std::string_view text, int times = 1);
    void add(std::string_view text, int times = 1);
    void add(const CursorMove& other);
    void append_to(std::string& out) const;
};

class FrameWriter {
public:
    FrameWriter(const Capabilities& capabilities, bool utf8);
    // out_ refers into the writer's own state: a copy would write into
    // the original's.
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // What the terminal shows is not known (at start, after another
    // program had it, after a resize): the next frame clears the window
    // and paints every cell.
    void forget();

    // Makes, while nothing waits, what the first frame that changes much
    // of the window would make first: room for the second way of painting
    // it, and the moves along a row or a column of the block. Nothing a
    // frame sends depends on it.
    void prepare();

    // The bytes that turn the window into `target`, `beeps` bells last.
    // `rows_that_may_differ` (block rows, 0-based), when given, says that
    // every other row is as the last frame left it, so only those are
    // compared; it is not needed once the writer has forgotten.
    std::string frame(const WindowPicture& target, long beeps,
                      const BlockRows* rows_that_may_differ = nullptr);

private:
    struct Cursor {
        int row = -1;  // -1: not known
        int col = -1;
        // Written into the last column: the terminal waits with the cursor
        // there, and the next character would go to the next row.
        bool pending_wrap = false;
    };
    enum class Charset { kUnknown, kText, kLineDrawing };
    struct Encoded {
        std::string bytes;
        bool line_drawing = false;
    };
    // Where the block stands in the window: what the kept moves are for.
    struct Layout {
        int rows = -1, cols = -1, top = -1, left = -1, block_rows = -1, block_cols = -1;
        bool operator==(const Layout&) const = default;
    };

    // One way of painting `target`: from what the terminal shows now, or
    // from a cleared window.
    void paint(const WindowPicture& target, bool from_clear, const BlockRows* rows);
    void start_clean(const WindowPicture& target);
    std::size_t changed_cells(const WindowPicture& target, const BlockRows* rows) const;
    void paint_row(const WindowPicture& target, int row);
    bool erase_rest_of_row(const WindowPicture& target, int row, int col);
    void put_run(const ShownCell& cell, int row, int col, int count);
    void keep_moves_for(const WindowPicture& target);
    std::string_view repeat(int count);
    void move_to(int row, int col);
    void horizontal_move(int row, int from_col, int to_col, CursorMove& best);
    void set_look(const Look& look);
    void set_look_in_one(const Look& look);
    void set_look_piece_by_piece(const Look& look);
    void after_sgr0();
    void set_charset(bool line_drawing);
    bool erasable(const Look& look) const;
    void write_cursor_cell(const WindowPicture& target);
    void note_erased(int row, int from_col, int to_col, bool erased);
    Encoded encode(char32_t glyph) const;

    const Capabilities& caps_;
    bool utf8_;
    std::string line_drawing_map_;  // acsc: pairs of VT100 letter, terminal byte

    // The terminal as the bytes so far leave it. A member added here is
    // copied in start_from too, unless painting from clear makes it anew.
    struct State {
        std::string out;
        std::optional<WindowPicture> shown;  // what it shows, once known
        // Which of the block's cells show a blank that erasing made rather
        // than a written glyph (row by row, as shown's cells).
        std::vector<bool> erased;
        Cursor cursor;
        std::optional<Look> look;
        Charset charset = Charset::kUnknown;
        bool line_drawing_enabled = false;  // enacs sent
        std::optional<bool> cursor_visible;
        // Becomes `other` for painting from clear: what it shows (and
        // what erasing made) is painted over, and is not copied.
        void start_from(const State& other);
    };
    State s_;
    State spare_;  // the other way of painting a frame, in storage kept
    std::string& out_ = s_.out;

    // Moves and colours filled in once each, for the block where it is.
    Layout kept_for_;
    FilledIn cup_, hpa_, vpa_, cuf_, cub_, cud_, cuu_, setaf_, setab_;
    std::vector<std::string> repeats_;  // rep's tail by count, once known
    std::vector<bool> repeat_known_;
    std::string again_;  // cells written again as a move: reused
};

}  // namespace cemenu
