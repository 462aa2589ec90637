#pragma once

#include "model/console.h"

namespace cemenu {

// Outlines a rectangle in double-line glyphs, in the current colours,
// touching only the outline. Columns first, then rows; Left < Right and
// Top < Bottom.
void FRAME(Console& console, int left, int right, int top, int bottom);

}  // namespace cemenu
