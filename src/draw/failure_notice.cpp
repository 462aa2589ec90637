/*
 * Paints a failure message as code page 437 text on a cleared screen and holds it there until
 * next_key returns.
 */
#include "draw/failure_notice.h"

#include "model/cp437.h"
#include "model/word_wrap.h"

namespace cemenu {
namespace {

constexpr int kMargin = 3;
// 80 - 2 * 2 = 76, so text runs from column 3 to 78.
constexpr std::size_t kWidth = kCols - 2 * (kMargin - 1);
// Eighteen lines fill rows 2 to 19 and put the key prompt on row 21; further lines are cut.
constexpr int kMaxLines = 18;

}  // namespace

void show_failure(Console& console, std::string_view message) {
    console.SETCOLORS(7, 0);
    console.CLEARSCREEN();
    console.SETCURSOR(false);
    std::vector<std::string> lines = wrap_words(cp437_from_utf8(message), kWidth);
    if (lines.size() > static_cast<std::size_t>(kMaxLines)) lines.resize(kMaxLines);
    int row = 2;
    for (const std::string& line : lines) {
        console.SETPOS(row++, kMargin);
        console.PUTTEXT(line);
    }
    console.SETPOS(row + 1, kMargin);
    console.PUTTEXT("Press any key to return to the menu.");
    next_key(console);
}

}  // namespace cemenu
