// How long a session may go without a key before it ends, as shells read
// TMOUT, and how long it has gone without one: the arithmetic only, so
// that it can be checked as a table.
#pragma once

#include <time.h>

#include <chrono>
#include <optional>

namespace cemenu {

struct IdleTimeout {
    enum class Reading {
        kUnset,       // no TMOUT: never
        kNever,       // empty, 0 or less: never
        kSeconds,     // a number of seconds
        kNotANumber,  // "5m", "1.5", "abc": never, and worth saying so
    };
    Reading reading = Reading::kUnset;
    std::chrono::seconds after{0};  // zero: never

    bool ends() const { return after.count() > 0; }
};

// The longest wait kept; a larger number waits this long (68 years).
inline constexpr std::chrono::seconds kLongestIdleTimeout{2147483647};

// TMOUT's value (null when it is not set): whole seconds in decimal, with
// blanks around them allowed, as shells take it.
IdleTimeout parse_idle_timeout(const char* value);

// How long a terminal has gone at least without anyone reading a key from
// it, from its last-input time (the device's access time, as `w` reads
// idleness) and the time now. Linux moves that time only when it changes
// by 8 seconds or more, to the whole second, so the last read may have come
// up to the end of the 8-second step the time is in: counting from there
// never takes a session for idle too early, and is at most 8 s late.
std::chrono::nanoseconds terminal_idle_at_least(struct timespec last_input, struct timespec now);

// How long is left before the session ends (zero or less: it ends now):
// `own_idle` since the last key cemenu read itself, and, while another
// program reads the keys, `terminal_idle` since anyone read one.
std::chrono::nanoseconds idle_time_left(std::chrono::seconds after,
                                        std::chrono::nanoseconds own_idle,
                                        std::optional<std::chrono::nanoseconds> terminal_idle);

}  // namespace cemenu
