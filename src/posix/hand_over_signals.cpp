#include "posix/hand_over_signals.h"

#include <array>

#include "posix/signal_actions.h"

namespace cemenu {
namespace {

// A child stopped by Ctrl-Z is handled by the wait; cemenu's own stop
// handling would act on a terminal the child has.
constexpr std::array kMeantForChild = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

}  // namespace

HandOverSignals::HandOverSignals() {
    static_assert(sizeof old_ / sizeof old_[0] == kMeantForChild.size());
    for (std::size_t i = 0; i < kMeantForChild.size(); ++i) {
        set_action(kMeantForChild[i], SIG_IGN, &old_[i]);
    }
}

HandOverSignals::~HandOverSignals() {
    for (std::size_t i = 0; i < kMeantForChild.size(); ++i) {
        sigaction(kMeantForChild[i], &old_[i], nullptr);
    }
    // Only a blocked signal can still be pending here; take those without
    // acting on them.
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    sigset_t meant_for_child;
    sigemptyset(&meant_for_child);
    for (int sig : kMeantForChild) {
        if (sigismember(&blocked, sig) == 1) sigaddset(&meant_for_child, sig);
    }
    take_pending(meant_for_child);
}

}  // namespace cemenu
