// Whether the terminfo database describes a terminal type well enough for
// cemenu, asked without a terminal: for a deployment's check.
#pragma once

#include <string>

namespace cemenu {

enum class TerminfoEntry { kUsable, kUnknown, kCannotMoveCursor };

// Looks `term` up; loads nothing that stays loaded.
TerminfoEntry look_up_terminfo(const std::string& term);

}  // namespace cemenu
