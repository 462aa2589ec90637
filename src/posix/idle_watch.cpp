#include "posix/idle_watch.h"

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

#include "posix/signal_actions.h"
#include "posix/signals.h"
#include "posix/terminal_last_input.h"

namespace cemenu::idle_watch {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

// All of it is read by the handler: plain flags and lock-free atomics only.
std::atomic<long long> g_last_key_ns{0};  // on the monotonic clock
static_assert(std::atomic<long long>::is_always_lock_free);
volatile sig_atomic_t g_lent = 0;
volatile sig_atomic_t g_ended = 0;
volatile sig_atomic_t g_started = 0;
long long g_after = 0;  // seconds
int g_terminal_fd = -1;
timer_t g_timer{};

nanoseconds now_on(clockid_t clock) {
    struct timespec t {};
    clock_gettime(clock, &t);
    return seconds(t.tv_sec) + nanoseconds(t.tv_nsec);
}

// How long the terminal has gone without anyone reading a key, while
// another program reads them; nothing while cemenu does.
std::optional<nanoseconds> terminal_idle() {
    if (g_lent == 0) return std::nullopt;
    const std::optional<struct timespec> last = terminal_last_input(g_terminal_fd);
    if (!last) return std::nullopt;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return terminal_idle_at_least(*last, now);
}

nanoseconds time_left_now() {
    const nanoseconds own = now_on(CLOCK_MONOTONIC) - nanoseconds(g_last_key_ns.load());
    return idle_time_left(seconds(g_after), own, terminal_idle());
}

bool arm(nanoseconds in) {
    // A whole millisecond at least: a timer set to zero is a timer stopped.
    in = std::max(in, nanoseconds(1000000));
    struct itimerspec when {};
    when.it_value.tv_sec = static_cast<time_t>(in.count() / 1000000000);
    when.it_value.tv_nsec = static_cast<long>(in.count() % 1000000000);
    return timer_settime(g_timer, 0, &when, nullptr) == 0;
}

// Keys that came since the timer was set move the end; only when none has
// come for the whole time does the session end, as on a hang-up.
void on_alarm(int) {
    const int saved_errno = errno;
    if (g_started != 0 && g_ended == 0) {
        const nanoseconds left = time_left_now();
        if (left <= nanoseconds(0)) {
            g_ended = 1;
            raise(SIGHUP);
        } else {
            arm(left);
        }
    }
    errno = saved_errno;
}

}  // namespace

bool start(const IdleTimeout& timeout, int terminal_fd) {
    if (!timeout.ends() || g_started != 0) return true;
    g_after = timeout.after.count();
    g_terminal_fd = terminal_fd;
    g_last_key_ns.store(now_on(CLOCK_MONOTONIC).count());
    struct sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    if (timer_create(CLOCK_MONOTONIC, &event, &g_timer) != 0) return false;
    set_action(SIGALRM, on_alarm, nullptr, SA_RESTART);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
    signals::let_in_while_waiting(SIGALRM);
    g_started = 1;
    if (arm(timeout.after)) return true;
    const int error = errno;
    g_started = 0;
    timer_delete(g_timer);
    errno = error;
    return false;
}

void note_key() {
    if (g_started != 0) g_last_key_ns.store(now_on(CLOCK_MONOTONIC).count());
}

KeysLent::KeysLent() {
    g_lent = 1;
}

// What the other program read counts as keys from here on.
KeysLent::~KeysLent() {
    if (const std::optional<nanoseconds> idle = terminal_idle()) {
        const long long last = (now_on(CLOCK_MONOTONIC) - *idle).count();
        if (last > g_last_key_ns.load()) g_last_key_ns.store(last);
    }
    g_lent = 0;
}

bool ended() {
    return g_ended != 0;
}

std::chrono::seconds timeout() {
    return seconds(g_started != 0 ? g_after : 0);
}

}  // namespace cemenu::idle_watch
