#pragma once

#include <array>
#include <string_view>

#include "model/console.h"

namespace cemenu {

inline constexpr std::array<std::string_view, 11> ENTRIES = {
    "A   Tax Course Instructions",
    "B   New Tax Laws - Federal",
    "C   New Tax Laws - State",
    "D   Schedule A - Itemized Deductions",
    "E   Schedule B - Interest & Dividends",
    "F   Schedule C - Business Income",
    "G   Schedule D - Capital Gains & Losses",
    "H   Schedule 4562 - Depreciation",
    "I   View Tests",
    "J   Print Tests",
    "Q   Quit to DOS",
};

// The command line of each choice but the last, which quits.
inline constexpr std::array<std::string_view, 10> COMMANDS = {
    "BROWSE INSTRUCT.DOC", "BROWSE NEWFED.DOC",   "BROWSE NEWSTATE.DOC", "BROWSE SCHED_A.DOC",
    "BROWSE SCHED_B.DOC",  "BROWSE SCHED_C.DOC",  "BROWSE SCHED_D.DOC",  "BROWSE 4562.DOC",
    "BROWSE TESTS.DOC",    "TYPE TESTS.DOC >PRN",
};

// Paints the blue header and notice bars, and the clock text at column 70.
void BACKDROP(Console& console);

// Clears the screen to black and ends the program.
[[noreturn]] void QUIT(Console& console);

// The working cycle: main screen, menu, command; ends only through QUIT.
[[noreturn]] void MAINMENU(Console& console);

// The whole program: title, then the working cycle.
[[noreturn]] void run_program(Console& console);

}  // namespace cemenu
