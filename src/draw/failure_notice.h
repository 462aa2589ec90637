// What the user sees when a command fails: the message, wrapped to the
// screen, and a key to go back. The next pass repaints the whole screen,
// so this may use the screen and colours as it likes.
#pragma once

#include <string_view>

#include "model/console.h"

namespace cemenu {

// Shows `message` (UTF-8) from row 2, "Press any key to return to the
// menu." two rows below it, and waits for a key.
void show_failure(Console& console, std::string_view message);

}  // namespace cemenu
