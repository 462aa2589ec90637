#include "posix/signals.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace cemenu::signals {
namespace {

volatile sig_atomic_t g_exit_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stop_requested = 0;
volatile sig_atomic_t g_continued = 0;

// The signals that end cemenu cleanly: caught, and turned into an exit.
constexpr std::array kEnding = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

sigset_t g_sleep_mask;
sigset_t g_ending;

// Filled once before any crash can be handled; read only by the handler.
std::array<char, 256> g_reset{};
std::size_t g_reset_length = 0;
struct termios g_modes;
bool g_have_modes = false;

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
    // Only async-signal-safe calls here.
    if (g_reset_length > 0) {
        ssize_t ignored = write(STDOUT_FILENO, g_reset.data(), g_reset_length);
        (void)ignored;
    }
    if (g_have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_modes);
    signal(sig, SIG_DFL);
    raise(sig);
}

void handle(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

}  // namespace

void install() {
    sigemptyset(&g_ending);
    for (int sig : kEnding) sigaddset(&g_ending, sig);
    // Caught only while asleep, like the ending signals: a stop or a
    // continue is dealt with between two frames, never inside one.
    constexpr std::array kBetweenFrames = {SIGWINCH, SIGTSTP, SIGCONT};
    sigset_t caught = g_ending;
    for (int sig : kBetweenFrames) sigaddset(&caught, sig);
    sigprocmask(SIG_BLOCK, &caught, &g_sleep_mask);
    for (int sig : kEnding) sigdelset(&g_sleep_mask, sig);
    for (int sig : kBetweenFrames) sigdelset(&g_sleep_mask, sig);

    for (int sig : kEnding) handle(sig, on_ending);
    handle(SIGWINCH, on_resize);
    handle(SIGTSTP, on_stop_request);
    handle(SIGCONT, on_continue);
    // An ignored SIGCHLD comes through exec from whoever started us, and
    // then the kernel reaps our children itself: there would be nothing to
    // wait for while the viewer runs.
    handle(SIGCHLD, SIG_DFL);

    if (tcgetattr(STDIN_FILENO, &g_modes) == 0) g_have_modes = true;
    // A crash, or any other signal whose default is to end the program:
    // the terminal is put back, then the signal does what it does.
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP, SIGUSR1, SIGUSR2,
                    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ}) {
        handle(sig, on_crash, SA_RESETHAND);
    }
}

const sigset_t& sleep_mask() {
    return g_sleep_mask;
}
const sigset_t& ending_signals() {
    return g_ending;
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

void note(int sig) {
    if (sig == SIGWINCH) {
        g_resized = 1;
    } else {
        on_ending(sig);
    }
}

void set_crash_restore(std::string terminal_reset) {
    g_reset_length = std::min(terminal_reset.size(), g_reset.size());
    std::memcpy(g_reset.data(), terminal_reset.data(), g_reset_length);
}

}  // namespace cemenu::signals
