// Documents of any size and kind in the real viewer and a printer: how soon
// the first screen shows, and what memory cemenu and its feeder take.
#pragma once

namespace bench {

// Prints the table; returns false if a case went wrong.
bool run_documents();

}  // namespace bench
