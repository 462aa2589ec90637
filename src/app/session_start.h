// The session log's first line: who started cemenu, on what terminal, and
// what that terminal showed.
#pragma once

#include <string>

#include "command/course.h"
#include "posix/session_log.h"
#include "terminal/terminal.h"

namespace cemenu {

// What the terminal showed, in words: its terminfo entry or the built-in
// fallback, whether it answered, whether REP is drawn, a multiplexer known.
std::string terminal_shown(bool known_to_terminfo, const FarEnd& far_end, const Quirks& quirks);

// Which variable gives the character set, and which set: "C.UTF-8 from
// LANG=C.UTF-8, character set UTF-8".
std::string locale_in_force(bool installed);

SessionLog::Start session_start(const Terminal& terminal, const Course& course,
                                bool locale_installed);

}  // namespace cemenu
