// The exact fewest bytes for screens the benchmark sees, worked out once
// per screen and terminal: the runs show the same screens again and again.
#pragma once

#include <map>
#include <string>

#include "bench/bound/fewest_bytes.h"
#include "bench/bound/terminal_caps.h"
#include "harness/pty_terminal.h"

namespace bench {

// The screen the emulator shows now.
Screen screen_of(const cemenu::pty::PtyTerminal& t);

// `s` with the digits of cemenu's clock (row 2, columns 2-9 and 70-79)
// made alike: two runs read the clock a moment apart.
Screen without_clock(Screen s);

class ScreenBounds {
public:
    // The proven fewest bytes for what `t` shows, on terminal `term`,
    // under `rules`.
    std::size_t of(const cemenu::pty::PtyTerminal& t, const std::string& term,
                   const BoundRules& rules = {});
    std::size_t of(const Screen& screen, const std::string& term, const BoundRules& rules = {});

private:
    std::map<std::string, TerminalCaps> caps_;
    std::map<std::string, std::size_t> known_;
};

}  // namespace bench
