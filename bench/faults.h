// The fault cases, run one by one against the real program: what happened
// and how long it took, as a table.
#pragma once

namespace bench {

// Prints the table; returns false if a case went wrong.
bool run_faults();

}  // namespace bench
