#include "posix/signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

#include "posix/job_control.h"
#include "posix/signal_actions.h"

namespace cemenu::signals {
namespace {

volatile sig_atomic_t g_exit_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stop_requested = 0;
volatile sig_atomic_t g_continued = 0;

sigset_t g_sleep_mask;
sigset_t g_output_wait_mask;
sigset_t g_ending;

// Read only by the crash handler. Each is published (its length or flag
// set) after it is filled, so a crash in between sees nothing half made.
int g_terminal_fd = STDOUT_FILENO;
std::array<char, kCrashRestoreRoom> g_reset{};
volatile sig_atomic_t g_reset_length = 0;
struct termios g_modes;
volatile sig_atomic_t g_have_modes = 0;

// The crash handler's own stack: a stack overflow leaves none to run it on.
constexpr std::size_t kCrashStackSize = 64 * 1024;
alignas(16) std::array<char, kCrashStackSize> g_crash_stack;
int g_crash_flags = SA_RESETHAND;

// Caught only while asleep, like the ending signals: a stop or a continue
// is dealt with between two frames, never inside one. Stops sent with kill
// (TSTP, TTIN, TTOU) are all a request to stop; while they are blocked,
// cemenu's own use of the terminal raises none.
constexpr std::array kBetweenFrames = {SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

// The deadly signals other than faults, whose handlers install_held() puts
// in; those of them that install() blocked until then (the rest was
// blocked at the start).
sigset_t g_later;
sigset_t g_held;
bool g_holding = false;

void on_ending(int sig) {
    if (g_exit_signal == 0) g_exit_signal = sig;
}

void on_resize(int) {
    g_resized = 1;
}

void on_stop_request(int) {
    g_stop_requested = 1;
}

void on_continue(int) {
    g_continued = 1;
}

void on_crash(int sig) {
    // Only async-signal-safe calls here. A program cemenu started may have
    // put cemenu in the background (a shell run from the viewer): writing to
    // the terminal or setting its modes would then stop cemenu for good
    // (SIGTTOU) instead of letting it end. That terminal is not ours to
    // restore.
    if (may_use_terminal(g_terminal_fd)) {
        if (const sig_atomic_t length = g_reset_length; length > 0) {
            // A terminal that takes nothing must not hold the crash: the
            // write never blocks (the shared description only if cemenu
            // has none of its own, and only for this write).
            const int flags = fcntl(g_terminal_fd, F_GETFL);
            const bool toggle = flags >= 0 && (flags & O_NONBLOCK) == 0;
            if (toggle) fcntl(g_terminal_fd, F_SETFL, flags | O_NONBLOCK);
            if (flags >= 0) {
                ssize_t ignored =
                    write(g_terminal_fd, g_reset.data(), static_cast<std::size_t>(length));
                (void)ignored;
            }
            if (toggle) fcntl(g_terminal_fd, F_SETFL, flags);
        }
        if (g_have_modes != 0) tcsetattr(g_terminal_fd, TCSANOW, &g_modes);
    }
    // Installed with SA_RESETHAND: the default action is back already.
    raise(sig);
}

// Whether a signal's default action ends the program; those that are
// ignored, stop or continue it, and SIGKILL, which cannot be caught, do not.
bool ends_by_default(int sig) {
    switch (sig) {
        case SIGCHLD:
        case SIGCONT:
        case SIGURG:
        case SIGWINCH:
        case SIGSTOP:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
        case SIGKILL:
            return false;
        default:
            return true;
    }
}

// Faults: what the program itself did wrong. Handled even if ignored when
// cemenu started, as the system does not honour that for a real fault.
bool fault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP ||
           sig == SIGSYS || sig == SIGABRT;
}

void handle(int sig, void (*handler)(int), struct sigaction* old = nullptr) {
    set_action(sig, handler, old);
}

// A crash, or any other signal whose default is to end the program: the
// terminal is put back, then the signal does what it does. The signals
// are the system's, real-time ones included; numbers the C library keeps
// for itself are refused by sigaction and skipped. One that was ignored
// when cemenu started ends nothing, and stays ignored. One call each: the
// handler goes in, and comes out again only where the signal was ignored.
void install_crash_handlers(const sigset_t& set) {
    struct sigaction crash {};
    crash.sa_handler = on_crash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = g_crash_flags;
    // Blocked meanwhile: one that comes while its handler is briefly in
    // is dropped with the handler, as an ignored signal is. A fault's
    // handler stays in whatever it replaced.
    bool only_faults = true;
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (sigismember(&set, sig) == 1 && !fault(sig)) only_faults = false;
    }
    sigset_t all, before;
    sigfillset(&all);
    if (!only_faults) sigprocmask(SIG_BLOCK, &all, &before);
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (sigismember(&set, sig) != 1) continue;
        struct sigaction found {};
        if (sigaction(sig, &crash, &found) != 0) continue;
        if (found.sa_handler == SIG_IGN && !fault(sig)) sigaction(sig, &found, nullptr);
    }
    if (!only_faults) sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void install(int terminal_fd) {
    g_terminal_fd = terminal_fd;
    sigemptyset(&g_ending);
    for (int sig : kEnding) sigaddset(&g_ending, sig);
    sigset_t caught = g_ending;
    for (int sig : kBetweenFrames) sigaddset(&caught, sig);
    // A fault cannot wait: its handler goes in now. Every other signal that
    // would end cemenu is held (blocked, in the waits too) until
    // install_held() puts its handler in, then comes in and puts the
    // terminal back as a fault does. Not one call for each of them before
    // the first bytes go out.
    sigset_t faults;
    sigemptyset(&faults);
    sigemptyset(&g_later);
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (!ends_by_default(sig) || sigismember(&g_ending, sig) == 1) continue;
        sigaddset(fault(sig) ? &faults : &g_later, sig);
    }
    sigset_t blocked;
    sigorset(&blocked, &caught, &g_later);
    sigprocmask(SIG_BLOCK, &blocked, &g_sleep_mask);
    // What was blocked at the start stays so; the rest is let in again.
    g_held = g_later;
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (sigismember(&g_sleep_mask, sig) == 1) sigdelset(&g_held, sig);
    }
    g_output_wait_mask = g_sleep_mask;
    for (int sig : kBetweenFrames) sigaddset(&g_output_wait_mask, sig);
    for (int sig : kEnding) {
        sigdelset(&g_sleep_mask, sig);
        sigdelset(&g_output_wait_mask, sig);
    }
    for (int sig : kBetweenFrames) sigdelset(&g_sleep_mask, sig);
    sigorset(&g_sleep_mask, &g_sleep_mask, &g_held);
    sigorset(&g_output_wait_mask, &g_output_wait_mask, &g_held);

    // The ending signals come in while a write waits for the terminal, the
    // first bytes' too; the others only while cemenu sleeps, after
    // install_held().
    for (int sig : kEnding) catch_ending(sig);

    if (tcgetattr(g_terminal_fd, &g_modes) == 0) g_have_modes = 1;
    stack_t crash_stack{};
    crash_stack.ss_sp = g_crash_stack.data();
    crash_stack.ss_size = g_crash_stack.size();
    g_crash_flags = SA_RESETHAND | (sigaltstack(&crash_stack, nullptr) == 0 ? SA_ONSTACK : 0);
    install_crash_handlers(faults);
    g_holding = true;
}

void install_held() {
    if (!g_holding) return;
    g_holding = false;
    handle(SIGWINCH, on_resize);
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) handle(sig, on_stop_request);
    handle(SIGCONT, on_continue);
    // An ignored SIGCHLD comes through exec from whoever started us, and
    // then the kernel reaps our children itself: there would be nothing to
    // wait for while the viewer runs.
    handle(SIGCHLD, SIG_DFL);
    install_crash_handlers(g_later);
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (sigismember(&g_held, sig) != 1) continue;
        sigdelset(&g_sleep_mask, sig);
        sigdelset(&g_output_wait_mask, sig);
    }
    // One that came meanwhile is taken here.
    sigprocmask(SIG_UNBLOCK, &g_held, nullptr);
}

void catch_ending(int sig, struct sigaction* old) {
    handle(sig, on_ending, old);
}

const sigset_t& sleep_mask() {
    return g_sleep_mask;
}
const sigset_t& output_wait_mask() {
    return g_output_wait_mask;
}

int exit_signal() {
    return g_exit_signal;
}

bool take_resize() {
    const bool resized = g_resized != 0;
    g_resized = 0;
    return resized;
}

bool take_stop_request() {
    const bool requested = g_stop_requested != 0;
    g_stop_requested = 0;
    return requested;
}

bool take_continued() {
    const bool continued = g_continued != 0;
    g_continued = 0;
    return continued;
}

bool event_waiting() {
    return g_exit_signal != 0 || g_resized != 0 || g_stop_requested != 0 || g_continued != 0;
}

void note(int sig) {
    if (sig == SIGWINCH) {
        g_resized = 1;
    } else {
        on_ending(sig);
    }
}

void let_in_while_waiting(int sig) {
    sigdelset(&g_sleep_mask, sig);
    sigdelset(&g_output_wait_mask, sig);
}

void set_crash_restore(std::string_view terminal_reset) {
    g_reset_length = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (terminal_reset.size() > g_reset.size()) return;
    std::memcpy(g_reset.data(), terminal_reset.data(), terminal_reset.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_reset_length = static_cast<sig_atomic_t>(terminal_reset.size());
}

}  // namespace cemenu::signals
