#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/console.h"

namespace cemenu {

// Capitals for "a" to "z"; every other character, those above 127 too,
// stays as it is.
std::string UPPER(std::string_view text);

// The largest list the menu draws within rows 1-24 and columns 1-80.
inline constexpr int kMenuMaxEntries = 13;
inline constexpr int kMenuMaxWidth = 73;

// Draws the entries in a centred double-line box, lets the user pick one by
// its first letter and confirm it with Enter (Esc takes the pick back), and
// sets `choice` to its 1-based number. Writes in the caller's colours and
// leaves the screen cleared and the cursor hidden. A list the box cannot
// hold (no entries, an empty entry, too many or too wide) is refused with
// std::invalid_argument before anything is drawn.
void MENU(Console& console, std::span<const std::string_view> entries, int& choice);

}  // namespace cemenu
