// Lends the terminal to another program: for as long as a HandOver lives,
// the terminal is as cemenu found it; when it goes, cemenu's modes are
// back, whatever the other program left.
#pragma once

#include "posix/hand_over_signals.h"
#include "terminal/terminal_modes.h"

namespace cemenu {

class HandOver {
public:
    // With `clean_screen`, the other program starts on a clear screen, the
    // cursor at the top left.
    explicit HandOver(TerminalModes& modes, bool clean_screen = false);
    // Takes the terminal back, except on the way out of cemenu (an ending
    // signal came while the other program ran): the exit restores then.
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

private:
    // From before the modes are given up until cemenu's are back, keys that
    // make signals are the other program's (and dropped after it).
    HandOverSignals signals_;
    TerminalModes& modes_;
    int exceptions_at_start_;
};

}  // namespace cemenu
