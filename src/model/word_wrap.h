// Breaking a text into lines for a screen or a window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cemenu {

// Breaks `text` into lines of at most `width` characters, at blanks where
// it can, inside a word where a word is longer than a line.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);

}  // namespace cemenu
