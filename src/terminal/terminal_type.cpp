#include "terminal/terminal_type.h"

#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace cemenu {
namespace {

// Inside tmux or GNU screen the multiplexer draws, whatever TERM says (a
// TERM of xterm-256color there is common): tmux before 3.5 repeats only
// ASCII characters, screen repeats nothing.
Repeats repeats_in_multiplexer(Repeats outside) {
    if (const char* sty = std::getenv("STY"); sty != nullptr && *sty != '\0')
        return Repeats::nothing;
    if (const char* tmux = std::getenv("TMUX"); tmux != nullptr && *tmux != '\0')
        return Repeats::ascii_only;
    return outside;
}

}  // namespace

TerminalType::TerminalType() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        throw TerminalError("cemenu: standard input and output must be a terminal");
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        throw TerminalError("cemenu: TERM is not set, so the terminal type is unknown");
    }
    // With an error pointer, setupterm reports instead of printing and exiting.
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != 0) {
        throw TerminalError(std::string("cemenu: unknown terminal type (TERM=") + term + ")");
    }
    capabilities_ = capabilities_of_current_terminal();
    capabilities_.repeats = repeats_in_multiplexer(capabilities_.repeats);
    if (capabilities_.cup.empty()) {
        del_curterm(cur_term);
        throw TerminalError(std::string("cemenu: this terminal cannot move its cursor (TERM=") +
                            term + ")");
    }
}

TerminalType::~TerminalType() {
    del_curterm(cur_term);
}

}  // namespace cemenu
