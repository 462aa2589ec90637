/*
 * Draws the opening screen from fixed tables, a nest of frames with lines of text inside, and then
 * holds it until a key is pressed.
 */
#include "app/title.h"

#include <array>

#include "draw/frame.h"

namespace cemenu {
namespace {

// The edges in the order FRAME takes them. In kBorder left and right add up to 80, so each box is
// centred on column 40.
struct Box {
    int left, right, top, bottom;
};

// Five boxes on the same rows make the thick outer border; two more,
// each a row further in, step it down towards the text.
constexpr std::array<Box, 7> kBorder = {{
    {7, 73, 3, 24},
    {8, 72, 3, 24},
    {9, 71, 3, 24},
    {10, 70, 3, 24},
    {11, 69, 3, 24},
    {12, 68, 4, 23},
    {13, 67, 5, 22},
}};

struct TitleLine {
    int row;
    const char* text;
};

// A text of 37 characters starting here covers columns 22 to 58, centred on column 40 like the
// boxes; another width needs another column.
constexpr int kTextColumn = 22;

constexpr std::array<TitleLine, 6> kBlueBlock = {{
    {9, "                                     "},
    {11, "     CONTINUING EDUCATION COURSE     "},
    {12, "  FOR TAX PREPARER'S & INTERVIEWERS  "},
    {13, "  16 HOURS FED / 4 HOURS CALIFORNIA  "},
    {14, "  STATE REG. COURSE #4716-5-81-2293  "},
    {15, "                                     "},
}};

constexpr std::array<TitleLine, 2> kBlackLines = {{
    {17, "           1995 VERSION 3.0          "},
    {19, "   COURSE MATERIALS FOR HOME STUDY   "},
}};

}  // namespace

void WAITKEY(Console& console) {
    next_key(console);
}

void TITLE(Console& console) {
    console.SETCOLORS(15, 1);
    for (const Box& box : kBorder) FRAME(console, box.left, box.right, box.top, box.bottom);

    console.SETCOLORS(15, 1);
    for (const TitleLine& line : kBlueBlock) {
        console.SETPOS(line.row, kTextColumn);
        console.PUTLINE(line.text);
    }
    console.SETCOLORS(15, 0);
    for (const TitleLine& line : kBlackLines) {
        console.SETPOS(line.row, kTextColumn);
        console.PUTLINE(line.text);
    }

    // Row 24 is the bottom edge of the five outer boxes, so the prompt has to follow the border or
    // the frames would be drawn over it.
    console.SETPOS(24, 29);
    console.PUTLINE(" Press any key to start ");
    WAITKEY(console);
}

}  // namespace cemenu
