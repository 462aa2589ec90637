// Streams played into a real terminal emulator (libvterm) to see what they
// paint.
#pragma once

#include <string>

#include "bench/bound/screen_cells.h"

namespace bench {

// What `stream` paints on a rows x cols emulator that starts cleared, in
// the default colours, with the cursor at the top left.
Screen replay(const std::string& stream, int rows, int cols);

// The first cell where `got` does not show what `want` does, described;
// empty when none.
std::string first_difference(const Screen& want, const Screen& got);

}  // namespace bench
