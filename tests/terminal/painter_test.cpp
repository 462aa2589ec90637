/*
 * Builds a small menu screen, applies one edit at a time to a copy, and checks three stages of
 * drawing on the pair: finding the rows that differ, updating a picture from those rows, and
 * sending the second frame. The same table of edits drives all three tests, and each stage is held
 * against its slower, complete equivalent. Every edit starts from a fresh menu screen, so no edit
 * sees the effect of another.
 */
#include "terminal/painter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "terminal/frame_writer.h"

namespace cemenu {
namespace {

Screen menu_like_screen() {
    Screen screen;
    screen.set_colours(0, 7);
    screen.clear();
    screen.set_colours(15, 1);
    screen.set_position(2, 27);
    screen.put_line("VEL-DOR CE  - 1995 Version 3.0");
    screen.set_colours(0, 7);
    screen.set_position(20, 20);
    // Thirteen characters from column 20 leave the cursor at column 33 of row 20, where the edit
    // that echoes a letter carries on without setting a position.
    screen.put_text(" A  B  C  -> ");
    return screen;
}

// What one key does to the screen, and the rows it changes (1-based).
struct Edit {
    const char* what;
    std::function<void(Screen&)> apply;
    // Rows whose cells change. A moved or hidden cursor adds none.
    std::vector<int> rows;
};

const Edit kEdits[] = {
    {"nothing (a beep)", [](Screen&) {}, {}},
    {"the echoed letter and the message",
     [](Screen& s) {
         s.put_line("D");
         s.set_position(22, 23);
         s.set_cursor_visible(false);
         s.put_line("<Enter> to confirm; <Esc> to redo.");
     },
     {20, 22}},
    {"a colour change only",
     [](Screen& s) {
         // The cell already holds a blank in 0 on 7, so only its colours differ afterwards;
         // comparing glyphs alone would miss it.
         s.set_colours(15, 1);
         s.set_position(20, 20);
         s.put_text(" ");
     },
     {20}},
    {"the cursor only", [](Screen& s) { s.set_position(5, 5); }, {}},
    {"the last row",
     [](Screen& s) {
         s.set_position(25, 1);
         s.put_text("x");
     },
     {25}},
    {"cleared in the current pair: what was written goes", [](Screen& s) { s.clear(); }, {2, 20}},
    {"cleared black",
     [](Screen& s) {
         // The new background reaches even blank cells, so all 25 rows differ, where a clear in 0
         // on 7 changes only the two rows with text.
         s.set_colours(7, 0);
         s.clear();
     },
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
};

TEST(Painter, OnlyTheRowsAKeyChangedDiffer) {
    for (const Edit& edit : kEdits) {
        const Screen before = menu_like_screen();
        Screen after = before;
        edit.apply(after);
        BlockRows expected;
        // Rows are 1-based in the table and 0-based in the set: row 20 is bit 19.
        for (int row : edit.rows) expected.set(static_cast<std::size_t>(row - 1));
        EXPECT_EQ(rows_that_differ(before, after), expected) << edit.what;
        // Comparing only the rows the edit wrote finds the same.
        Screen marked = before;
        // Drops the marks left from building the menu, so that the hint covers the edit's writes
        // alone.
        marked.forget_rows_written();
        edit.apply(marked);
        EXPECT_EQ(rows_that_differ(before, marked, marked.rows_written()), expected) << edit.what;
    }
}

// Updating the last picture row by row gives the picture made afresh, in
// a window that fits the screen, one without row 25 and a larger one.
TEST(Painter, AnUpdatedPictureIsThePictureMadeAfresh) {
    struct Window {
        int rows, cols, colours;
    };
    for (const Window w : {Window{25, 80, 256}, Window{24, 80, 8}, Window{40, 120, 0}}) {
        for (const Edit& edit : kEdits) {
            const Screen before = menu_like_screen();
            Screen after = before;
            edit.apply(after);
            WindowPicture picture = picture_of(before, w.rows, w.cols, w.colours);
            // The cursor must be carried over even when the set of rows is empty, as when it only
            // moves to row 5, column 5.
            update_picture(picture, after, rows_that_differ(before, after), w.colours);
            const WindowPicture fresh = picture_of(after, w.rows, w.cols, w.colours);
            EXPECT_EQ(picture.cells, fresh.cells) << edit.what << " in " << w.rows << "x" << w.cols;
            EXPECT_EQ(picture.cursor_row, fresh.cursor_row) << edit.what;
            EXPECT_EQ(picture.cursor_col, fresh.cursor_col) << edit.what;
            EXPECT_EQ(picture.cursor_visible, fresh.cursor_visible) << edit.what;
        }
    }
}

// Told which rows may differ, the writer sends what it sends when it
// compares every row; after it forgets, the hint is not needed.
TEST(Painter, TheWriterToldTheChangedRowsSendsTheSameBytes) {
    const auto caps = capabilities_of("xterm-256color");
    ASSERT_TRUE(caps.has_value());
    for (const Edit& edit : kEdits) {
        const Screen before = menu_like_screen();
        Screen after = before;
        edit.apply(after);
        const WindowPicture first = picture_of(before, 25, 80, 256);
        const WindowPicture second = picture_of(after, 25, 80, 256);
        const BlockRows rows = rows_that_differ(before, after);
        // A writer's output depends on the frames before it, so both get the same history.
        FrameWriter comparing_all(*caps, true), told(*caps, true);
        comparing_all.frame(first, 0);
        told.frame(first, 0);
        // The hint holds because the last frame told sent was made from the screen the rows were
        // compared with.
        EXPECT_EQ(told.frame(second, 1, &rows), comparing_all.frame(second, 1)) << edit.what;
        told.forget();
        comparing_all.forget();
        const BlockRows none;
        // An empty hint would suppress every row if it were still obeyed here.
        EXPECT_EQ(told.frame(first, 0, &none), comparing_all.frame(first, 0)) << edit.what;
    }
}

}  // namespace
}  // namespace cemenu
