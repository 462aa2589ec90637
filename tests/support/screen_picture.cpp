/*
 * Builds expected screens as text and finds the first row where two such texts differ. Pictures
 * are rows joined by newlines with none after the last, and first_difference splits them at the
 * same newlines, so it can take glyphs and colours alike.
 */
#include "support/screen_picture.h"

#include <sstream>

namespace cemenu::test {
namespace {

std::size_t code_points(const std::string& s) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: the three bytes E2 95
    // 90 of a double line count as one.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> split_rows(const std::string& text) {
    std::vector<std::string> rows;
    std::string row;
    std::istringstream in(text);
    while (std::getline(in, row)) rows.push_back(row);
    return rows;
}

}  // namespace

std::string glyph_picture(const std::vector<std::string>& rows) {
    std::string out;
    for (int r = 0; r < kRows; ++r) {
        if (r > 0) out += '\n';
        std::string row =
            r < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r)] : "";
        const std::size_t n = code_points(row);
        // A row that is too long is left uncut, so it shows up as a difference.
        if (n < static_cast<std::size_t>(kCols))
            row.append(static_cast<std::size_t>(kCols) - n, ' ');
        out += row;
    }
    return out;
}

ColourPicture::ColourPicture(char fill) : rows_(kRows, std::string(kCols, fill)) {}

ColourPicture& ColourPicture::paint(int row, int first, int last, char value) {
    // Both ends are included and counted from 1: columns 27 to 29 are indexes 26 to 28. The row
    // and columns must lie on the screen.
    for (int col = first; col <= last; ++col) {
        rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] = value;
    }
    return *this;
}

std::string ColourPicture::text() const {
    std::string out;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (r > 0) out += '\n';
        out += rows_[r];
    }
    return out;
}

std::string first_difference(const std::string& expected, const std::string& actual) {
    const auto e = split_rows(expected);
    const auto a = split_rows(actual);
    for (std::size_t r = 0; r < std::max(e.size(), a.size()); ++r) {
        // A row that only one picture has is compared with an empty one.
        const std::string er = r < e.size() ? e[r] : "";
        const std::string ar = r < a.size() ? a[r] : "";
        if (er != ar) {
            return "row " + std::to_string(r + 1) + "\n  expected: [" + er + "]\n  actual:   [" +
                   ar + "]";
        }
    }
    return "no difference";
}

}  // namespace cemenu::test
