// Hard weather for a program on the pseudo-terminal: a flood of keys it
// does not want, the window resized over and over.
#pragma once

#include <string>

#include "harness/pty_terminal.h"

namespace cemenu::pty {

// `count` keys that no screen of cemenu's menu takes: letters outside the
// menu, a digit, and Up (a whole escape sequence), mixed.
std::string unwanted_keys(int count);

// Resizes the window `count` times, 15 ms apart, to sizes between 70x20
// and 109x34, reading what the program writes meanwhile.
void resize_storm(PtyTerminal& t, int count = 50);

// Gives the program's terminal a size (SIGWINCH follows), as an SSH client
// may send any, while the emulator that reads the screen keeps its own:
// it could not hold 65535 x 65535 cells. False when it cannot be set.
bool claim_window_size(pid_t program, unsigned short rows, unsigned short cols);

}  // namespace cemenu::pty
