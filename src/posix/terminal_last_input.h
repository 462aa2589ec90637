// When a key was last read from a terminal, by whichever program read it:
// the device's access time, which the system moves as keys are read (and
// `w` shows as idleness). Safe in a signal handler.
#pragma once

#include <time.h>

#include <optional>

namespace cemenu {

// Nothing when `fd` cannot be asked.
std::optional<struct timespec> terminal_last_input(int fd);

}  // namespace cemenu
