#include "terminal/terminfo_lookup.h"

#include <fcntl.h>
#include <limits.h>
// For the entry reader ncurses keeps for its own tools (infocmp): only it
// tells a generic entry from a missing one.
#define NCURSES_INTERNALS 1
#include <term.h>
#include <term_entry.h>
#include <unistd.h>

#include <algorithm>

namespace cemenu {
namespace {

bool refused(const Capabilities& capabilities, const char* name) {
    return std::find(capabilities.refused.begin(), capabilities.refused.end(), name) !=
           capabilities.refused.end();
}

// setupterm fails alike for a type the database lacks and for a generic
// entry ("unknown"); only reading the entry tells them apart.

bool in_database(const std::string& term) {
    char file[PATH_MAX] = {};
    TERMTYPE2 entry{};
    if (_nc_read_entry2(term.c_str(), file, &entry) != 1) return false;
    _nc_free_termtype2(&entry);
    return true;
}

TerminalTypeVerdict refuse(const char* why) {
    TerminalTypeVerdict verdict;
    verdict.refusal = why;
    return verdict;
}

constexpr const char* kCannotMoveCursor = "this terminal cannot move its cursor";

}  // namespace

TerminalTypeVerdict judge_terminal_type(const std::string& term, int fd) {
    if (term.empty()) return refuse("TERM is not set, so the terminal type is unknown");
    // With an error pointer, setupterm reports instead of printing and
    // exiting: 0 for a type the database lacks or a generic one, 1 for a
    // hardcopy terminal.
    int error = 0;
    TerminalTypeVerdict verdict;
    if (setupterm(term.c_str(), fd, &error) == 0) {
        verdict.use = TerminalTypeVerdict::Use::kEntry;
        verdict.capabilities = capabilities_of_current_terminal();
    } else if (error == 1) {
        return refuse(kCannotMoveCursor);
    } else {
        // A student's ssh from a terminal the server has no entry for must
        // not end the session: every ANSI terminal honours this much.
        verdict.use = TerminalTypeVerdict::Use::kPlainAnsi;
        verdict.generic_entry = in_database(term);
        verdict.capabilities = plain_ansi_capabilities();
    }
    if (verdict.capabilities.cup.empty()) {
        if (verdict.use == TerminalTypeVerdict::Use::kEntry) del_curterm(cur_term);
        if (refused(verdict.capabilities, "cup")) {
            return refuse("the terminal's cursor address (cup) asks for text where numbers go");
        }
        return refuse(kCannotMoveCursor);
    }
    return verdict;
}

TerminalTypeVerdict look_up_terminal_type(const std::string& term) {
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    TERMINAL* const before = cur_term;
    TerminalTypeVerdict verdict = judge_terminal_type(term, nothing);
    if (nothing >= 0) close(nothing);
    if (verdict.use == TerminalTypeVerdict::Use::kEntry) {
        del_curterm(set_curterm(before));
    } else {
        set_curterm(before);
    }
    return verdict;
}

}  // namespace cemenu
