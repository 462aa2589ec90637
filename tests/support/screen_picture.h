// Expected screens written as text, to compare with the in-memory console.
#pragma once

#include <string>
#include <vector>

#include "model/screen.h"

namespace cemenu::test {

// Rows given as UTF-8 text, each padded with blanks to 80 columns; missing
// rows are blank. Joined by newlines, as Screen::glyphs() gives them.
std::string glyph_picture(const std::vector<std::string>& rows);

// A colour picture (as Screen::foregrounds()/backgrounds()) filled with
// `fill`, to be painted with `paint`.
class ColourPicture {
public:
    explicit ColourPicture(char fill);
    // Sets columns first..last of `row` to `value`.
    ColourPicture& paint(int row, int first, int last, char value);
    std::string text() const;

private:
    std::vector<std::string> rows_;
};

// The first row (1-based) and column where two pictures differ, for a
// readable failure message.
std::string first_difference(const std::string& expected, const std::string& actual);

}  // namespace cemenu::test
