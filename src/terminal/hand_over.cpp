/*
 * Pairs lend() with take(), except when an exception unwinds the scope.
 */
#include "terminal/hand_over.h"

#include <exception>

namespace cemenu {

HandOver::HandOver(TerminalModes& modes, bool clean_screen)
    : modes_(modes), exceptions_at_start_(std::uncaught_exceptions()) {
    modes_.lend(clean_screen);
}

HandOver::~HandOver() {
    // Exceptions already in flight at construction don't count, only newer ones.
    if (std::uncaught_exceptions() > exceptions_at_start_) return;
    modes_.take();
}

}  // namespace cemenu
