// While another program has the terminal, the keys that make signals there
// (Ctrl-C, Ctrl-\, Ctrl-Z) are meant for that program, not for cemenu.
#pragma once

#include <signal.h>

namespace cemenu {

// For the whole time the terminal is handed over, from before the modes
// are given up until cemenu's own (raw) modes are back: ignores SIGINT,
// SIGQUIT and the stop signals (TSTP, TTIN, TTOU). On the way out it puts
// the dispositions back and drops those signals that came meanwhile: a
// blocked signal is kept pending even while it is ignored, and would end
// cemenu once unblocked.
// Instances may nest; each puts back what it found. The terminal's
// hand-over holds one for a whole command; nothing below it needs its own.
class HandOverSignals {
public:
    HandOverSignals();
    ~HandOverSignals();
    HandOverSignals(const HandOverSignals&) = delete;
    HandOverSignals& operator=(const HandOverSignals&) = delete;

private:
    struct sigaction old_[5]{};
};

}  // namespace cemenu
