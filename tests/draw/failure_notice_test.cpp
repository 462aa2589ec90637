/*
 * Shows one long message on an in-memory console whose keys are queued beforehand, then compares
 * the screen and looks at which key is still queued.
 */
#include "draw/failure_notice.h"

#include <gtest/gtest.h>

#include "model/memory_console.h"
#include "support/screen_picture.h"

namespace cemenu {
namespace {

TEST(FailureNotice, ShowsTheMessageWrappedAndWaitsForAKey) {
    MemoryConsole c;
    // The empty entry does not end the wait; "x" does, which leaves "left" for the last check.
    c.push_keys({"", "x", "left"});
    // 72 characters: after the 41 before it the folder would pass column 80, so it moves whole to
    // the next row.
    const std::string folder = "/home/andré/" + std::string(60, 'd');
    show_failure(c, "Cannot open SCHED_C.DOC: no such file in " + folder);
    EXPECT_EQ(c.screen().glyphs(), test::glyph_picture({
                                       "",
                                       "  Cannot open SCHED_C.DOC: no such file in",
                                       "  /home/andré/" + std::string(60, 'd'),
                                       "",
                                       "  Press any key to return to the menu.",
                                   }));
    EXPECT_EQ(c.screen().backgrounds(), test::ColourPicture('0').text());
    EXPECT_FALSE(c.screen().cursor_visible());
    EXPECT_EQ(c.POLLKEY(), "left");  // only one key was taken
}

}  // namespace
}  // namespace cemenu
