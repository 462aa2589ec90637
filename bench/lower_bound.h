// The fewest bytes that could paint a screen, as a yardstick for what a
// program actually sent.
#pragma once

#include <cstddef>

#include "harness/pty_terminal.h"

namespace bench {

// Counted from the screen as the terminal shows it: every cell that differs
// from a cleared screen, in UTF-8, plus the shortest cursor move before
// each run of such cells and the shortest colour change where the colours
// change. The screen may first be cleared to its most common background
// (a colour change and an erase) when that saves bytes. Setting up the
// terminal and placing the cursor at the end are not counted.
std::size_t fewest_bytes(const cemenu::pty::PtyTerminal& screen);

}  // namespace bench
