// What cemenu makes of a terminal type: whether it draws with the type's
// terminfo entry, as for a plain ANSI terminal, or refuses it, and why.
// The one rule for a session and for a deployment's check.
#pragma once

#include <string>

#include "terminal/capabilities.h"

namespace cemenu {

struct TerminalTypeVerdict {
    enum class Use { kEntry, kPlainAnsi, kRefused };
    Use use = Use::kRefused;
    // kPlainAnsi: terminfo holds the type, but as a generic entry (gn)
    // that names no real terminal; false when the database lacks it.
    bool generic_entry = false;
    // kRefused: why, as cemenu tells the student ("this terminal cannot
    // move its cursor").
    std::string refusal;
    Capabilities capabilities;  // kEntry and kPlainAnsi
};

// Sets `term` up on `fd` (setupterm asks it for a window size only). With
// kEntry the entry stays loaded as cur_term, for the caller to delete;
// otherwise nothing stays loaded.
TerminalTypeVerdict judge_terminal_type(const std::string& term, int fd);

// The same verdict without a terminal, loading nothing that stays loaded:
// for a deployment's check.
TerminalTypeVerdict look_up_terminal_type(const std::string& term);

}  // namespace cemenu
