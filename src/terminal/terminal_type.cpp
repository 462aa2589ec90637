#include "terminal/terminal_type.h"

#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace cemenu {
namespace {

bool refused(const Capabilities& capabilities, const char* name) {
    return std::find(capabilities.refused.begin(), capabilities.refused.end(), name) !=
           capabilities.refused.end();
}

}  // namespace

TerminalType::TerminalType() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        throw TerminalError("cemenu: standard input and output must be a terminal");
    }
    const char* term_variable = std::getenv("TERM");
    if (term_variable == nullptr || *term_variable == '\0') {
        throw TerminalError("cemenu: TERM is not set, so the terminal type is unknown");
    }
    const std::string term = term_variable;
    // With an error pointer, setupterm reports instead of printing and
    // exiting: 0 for a type the database lacks (or no database), 1 for a
    // hardcopy terminal.
    int error = 0;
    if (setupterm(term.c_str(), STDOUT_FILENO, &error) == 0) {
        loaded_ = true;
        capabilities_ = capabilities_of_current_terminal();
    } else if (error == 1) {
        throw TerminalError("cemenu: this terminal cannot move its cursor (TERM=" + term + ")");
    } else {
        // A student's ssh from a terminal the server has no entry for must
        // not end the session: every ANSI terminal honours this much.
        capabilities_ = plain_ansi_capabilities();
        notice_ = "cemenu: terminal type " + term +
                  " is not in the terminfo database; the screens were drawn as for a plain ANSI "
                  "terminal";
    }
    if (capabilities_.cup.empty()) {
        if (loaded_) del_curterm(cur_term);
        if (refused(capabilities_, "cup")) {
            throw TerminalError(
                "cemenu: the terminal's cursor address (cup) asks for text where "
                "numbers go (TERM=" +
                term + ")");
        }
        throw TerminalError("cemenu: this terminal cannot move its cursor (TERM=" + term + ")");
    }
    far_end_ = far_end_from_environment();
    capabilities_.quirks = decide_quirks(capabilities_, far_end_);
}

TerminalType::~TerminalType() {
    if (loaded_) del_curterm(cur_term);
}

bool TerminalType::hear(const TerminalAnswer& answer) {
    const bool last = TerminalQuestion::hear(answer, far_end_);
    capabilities_.quirks = decide_quirks(capabilities_, far_end_);
    return last;
}

}  // namespace cemenu
