// Start-up and every key's answer, cemenu against programs on the same
// work, in interleaved rounds; prints the table.
#pragma once

#include <string>

#include "runs.h"

namespace bench {

// `floor_screen`: a file with the bytes cemenu sent for its title, which
// the floor program sends in one write; `whole`: what the screens show
// once painted. False if a run went wrong.
bool run_paired_timings(int rounds, const std::string& floor_screen, const ScreenTexts& whole);

}  // namespace bench
