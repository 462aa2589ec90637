#pragma once

#include "model/console.h"

namespace cemenu {

// Waits for any key and discards it.
void WAITKEY(Console& console);

// Paints the title screen over whatever the screen holds and waits for a
// key. Leaves the colours at bright white on black.
void TITLE(Console& console);

}  // namespace cemenu
