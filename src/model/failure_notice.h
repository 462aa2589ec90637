// What the user sees when a command fails: the message, wrapped to the
// screen, and a key to go back. The next pass repaints the whole screen,
// so this may use the screen and colours as it likes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/console.h"

namespace cemenu {

// Breaks `text` into lines of at most `width` characters, at blanks where
// it can, inside a word where a word is longer than a line.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);

// Shows `message` (UTF-8) from row 2, "Press any key to return to the
// menu." two rows below it, and waits for a key.
void show_failure(Console& console, std::string_view message);

}  // namespace cemenu
