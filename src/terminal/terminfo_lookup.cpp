#include "terminal/terminfo_lookup.h"

#include <fcntl.h>
#include <term.h>
#include <unistd.h>

namespace cemenu {

TerminfoEntry look_up_terminfo(const std::string& term) {
    if (term.empty()) return TerminfoEntry::kUnknown;
    // setupterm asks the descriptor for a window size only: no terminal
    // is needed, and none is changed.
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    int error = 0;
    TERMINAL* const before = cur_term;
    const int failed = setupterm(term.c_str(), nothing, &error);
    if (nothing >= 0) close(nothing);
    if (failed != 0) {
        set_curterm(before);
        return TerminfoEntry::kUnknown;
    }
    const char* const cup = tigetstr("cup");
    const bool moves = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    del_curterm(set_curterm(before));
    return moves ? TerminfoEntry::kUsable : TerminfoEntry::kCannotMoveCursor;
}

}  // namespace cemenu
