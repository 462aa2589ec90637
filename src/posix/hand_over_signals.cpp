#include "posix/hand_over_signals.h"

#include <ctime>
#include <initializer_list>

namespace cemenu {
namespace {

void ignore(int sig, struct sigaction& old) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &old);
}

}  // namespace

HandOverSignals::HandOverSignals() {
    ignore(SIGINT, old_int_);
    ignore(SIGQUIT, old_quit_);
    // A child stopped by Ctrl-Z is handled by the wait; cemenu's own stop
    // handling would act on a terminal the child has.
    ignore(SIGTSTP, old_tstp_);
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
    const struct timespec now { 0, 0 };
    while (sigtimedwait(&meant_for_child, nullptr, &now) > 0) {
    }
}

}  // namespace cemenu
