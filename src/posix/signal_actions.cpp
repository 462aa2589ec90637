/*
 * Small wrappers over sigaction, sigtimedwait and the steady clock that keep no state between
 * calls.
 */
#include "posix/signal_actions.h"

#include <algorithm>

namespace cemenu {

void set_action(int sig, void (*handler)(int), struct sigaction* old, int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, old);
}

int take_pending(const sigset_t& set) {
    // A zero timeout makes sigtimedwait poll, so the loop ends at once when nothing in the set is
    // pending.
    const struct timespec now {};
    int first = 0;
    for (int sig; (sig = sigtimedwait(&set, nullptr, &now)) > 0;) {
        if (first == 0) first = sig;
    }
    return first;
}

struct timespec time_left(std::chrono::steady_clock::time_point deadline) {
    // Clamped because a negative timespec is invalid; 1.5 s left gives tv_sec 1 and tv_nsec
    // 500000000.
    const auto left = std::max(std::chrono::steady_clock::duration::zero(),
                               deadline - std::chrono::steady_clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    struct timespec out {};
    out.tv_sec = static_cast<time_t>(ns / 1000000000);
    out.tv_nsec = static_cast<long>(ns % 1000000000);
    return out;
}

}  // namespace cemenu
