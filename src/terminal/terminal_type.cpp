/*
 * Settles at start how the terminal is driven, from the verdict on TERM and the environment, then
 * decides the quirks again with each answer the terminal sends.
 */
#include "terminal/terminal_type.h"

#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "terminal/terminfo_lookup.h"

namespace cemenu {

TerminalType::TerminalType() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        throw TerminalError("cemenu: standard input and output must be a terminal");
    }
    const char* term_variable = std::getenv("TERM");
    const std::string term = term_variable != nullptr ? term_variable : "";
    TerminalTypeVerdict verdict = judge_terminal_type(term, STDOUT_FILENO);
    if (verdict.use == TerminalTypeVerdict::Use::kRefused) {
        if (term.empty()) throw TerminalError("cemenu: " + verdict.refusal);
        throw TerminalError("cemenu: " + verdict.refusal + " (TERM=" + term + ")");
    }
    // Only this verdict leaves an entry loaded as cur_term, so the flag also tells the destructor
    // whether there is one to delete.
    loaded_ = verdict.use == TerminalTypeVerdict::Use::kEntry;
    capabilities_ = std::move(verdict.capabilities);
    if (!loaded_) {
        notice_ = "cemenu: terminal type " + term +
                  (verdict.generic_entry ? " has only a generic terminfo entry"
                                         : " is not in the terminfo database") +
                  "; the screens were drawn as for a plain ANSI terminal";
    }
    far_end_ = far_end_from_environment();
    // No answer has come yet, so `rep` stays off whatever the entry says.
    capabilities_.quirks = decide_quirks(capabilities_, far_end_);
}

TerminalType::~TerminalType() {
    if (loaded_) del_curterm(cur_term);
}

bool TerminalType::hear(const TerminalAnswer& answer) {
    const bool last = TerminalQuestion::hear(answer, far_end_);
    // Changed in place, so holders of the `capabilities()` reference see it: device kind 83, for
    // example, turns `bce` off.
    capabilities_.quirks = decide_quirks(capabilities_, far_end_);
    return last;
}

}  // namespace cemenu
