// Many sessions at once, as on a shared server: cemenu and the peer each
// run `count` times together, every session in its own pseudo-terminal,
// all driven and shown by this one process; timed in interleaved rounds.
#pragma once

#include "runs.h"

namespace bench {

// Prints the table; false if a run went wrong.
bool run_sessions_table(int rounds, int count, const ScreenTexts& whole);

}  // namespace bench
