#include "posix/hand_over_signals.h"

#include <initializer_list>

#include "posix/signal_actions.h"

namespace cemenu {

HandOverSignals::HandOverSignals() {
    set_action(SIGINT, SIG_IGN, &old_int_);
    set_action(SIGQUIT, SIG_IGN, &old_quit_);
    // A child stopped by Ctrl-Z is handled by the wait; cemenu's own stop
    // handling would act on a terminal the child has.
    set_action(SIGTSTP, SIG_IGN, &old_tstp_);
}

HandOverSignals::~HandOverSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
    sigaction(SIGTSTP, &old_tstp_, nullptr);
    // Only a blocked signal can still be pending here; take those without
    // acting on them.
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    sigset_t meant_for_child;
    sigemptyset(&meant_for_child);
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) {
        if (sigismember(&blocked, sig) == 1) sigaddset(&meant_for_child, sig);
    }
    take_pending(meant_for_child);
}

}  // namespace cemenu
