/*
 * Turns a timeout setting into a classified reading and works out how much of that time is left.
 * The functions keep no state and take the clock times as arguments; what terminal_idle_at_least
 * returns can be passed on to idle_time_left.
 */
#include "posix/idle_timeout.h"

#include <algorithm>
#include <cctype>

namespace cemenu {
namespace {

constexpr long long kTerminalTimeStep = 8;  // seconds

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::chrono::nanoseconds since_epoch(struct timespec t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

IdleTimeout parse_idle_timeout(const char* value) {
    IdleTimeout timeout;
    if (value == nullptr) return timeout;
    const char* p = value;
    while (blank(*p)) ++p;
    if (*p == '\0') {
        timeout.reading = IdleTimeout::Reading::kNever;
        return timeout;
    }
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    std::chrono::seconds::rep seconds = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) {
        // Clamping at each digit keeps the next multiplication by ten from overflowing, however
        // many digits follow.
        seconds = std::min(seconds * 10 + (*p - '0'), kLongestIdleTimeout.count());
    }
    const bool number = p != digits;
    while (blank(*p)) ++p;
    // A lone "+" has no digits and "5 m" has text left over; both end here, before the sign
    // counts.
    if (!number || *p != '\0') {
        timeout.reading = IdleTimeout::Reading::kNotANumber;
    } else if (negative || seconds == 0) {
        timeout.reading = IdleTimeout::Reading::kNever;
    } else {
        timeout.reading = IdleTimeout::Reading::kSeconds;
        timeout.after = std::chrono::seconds(seconds);
    }
    return timeout;
}

std::chrono::nanoseconds terminal_idle_at_least(struct timespec last_input, struct timespec now) {
    // The end of the 8-second step the last-input time is in.
    const long long step_end = (last_input.tv_sec / kTerminalTimeStep + 1) * kTerminalTimeStep;
    // Last input at 1003 s puts the step's end at 1008: at 1010 the idle time is 2 s, at 1006 it
    // is -2, raised to 0.
    const std::chrono::nanoseconds idle = since_epoch(now) - std::chrono::seconds(step_end);
    return std::max(idle, std::chrono::nanoseconds(0));
}

std::chrono::nanoseconds idle_time_left(std::chrono::seconds after,
                                        std::chrono::nanoseconds own_idle,
                                        std::optional<std::chrono::nanoseconds> terminal_idle) {
    std::chrono::nanoseconds idle = std::max(own_idle, std::chrono::nanoseconds(0));
    // The more recent key counts: with 600 s allowed, 500 s own idle and 20 s terminal idle, 580 s
    // are left.
    if (terminal_idle) idle = std::min(idle, *terminal_idle);
    return after - idle;
}

}  // namespace cemenu
