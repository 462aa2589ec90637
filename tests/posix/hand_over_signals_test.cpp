#include "posix/hand_over_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "posix/in_child.h"

namespace cemenu {
namespace {

volatile sig_atomic_t g_taken = 0;
void count(int) {
    g_taken = g_taken + 1;
}

// Catches `sig` with a counting handler, blocked or not as cemenu may have
// it, raises it during a hand-over, and again after it.
std::string hand_over_report(int sig, bool blocked, bool nested) {
    struct sigaction action {};
    action.sa_handler = count;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    if (blocked) sigprocmask(SIG_BLOCK, &set, nullptr);
    {
        HandOverSignals outer;
        raise(sig);
        if (nested) {
            HandOverSignals inner;
            raise(sig);
        }
        raise(sig);  // the inner one has put back the outer one's
    }
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::string report = "taken during: " + std::to_string(g_taken);
    raise(sig);
    return report + ", after: " + std::to_string(g_taken);
}

TEST(HandOverSignals, TheKeysSignalsAreDroppedAndTheHandlersComeBack) {
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
        for (bool blocked : {false, true}) {
            for (bool nested : {false, true}) {
                const std::string report =
                    testing::in_child([&] { return hand_over_report(sig, blocked, nested); });
                EXPECT_EQ(report, "taken during: 0, after: 1")
                    << "signal " << sig << (blocked ? ", blocked" : "")
                    << (nested ? ", nested" : "");
            }
        }
    }
}

}  // namespace
}  // namespace cemenu
