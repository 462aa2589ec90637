#include "posix/idle_timeout.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;
using Reading = IdleTimeout::Reading;

TEST(IdleTimeout, TmoutIsReadAsShellsReadIt) {
    struct Case {
        const char* value;  // null: not set
        Reading reading;
        long long seconds;
    };
    const Case cases[] = {
        {nullptr, Reading::kUnset, 0},
        {"", Reading::kNever, 0},
        {"   ", Reading::kNever, 0},
        {"0", Reading::kNever, 0},
        {"000", Reading::kNever, 0},
        {"-5", Reading::kNever, 0},
        {"-0", Reading::kNever, 0},
        {"1", Reading::kSeconds, 1},
        {"900", Reading::kSeconds, 900},
        {"+60", Reading::kSeconds, 60},
        {"0900", Reading::kSeconds, 900},
        {" 300\t", Reading::kSeconds, 300},
        // A number too large to wait for is the longest wait kept.
        {"99999999999999999999999", Reading::kSeconds, 2147483647},
        {"2147483648", Reading::kSeconds, 2147483647},
        {"5m", Reading::kNotANumber, 0},
        {"1.5", Reading::kNotANumber, 0},
        {"abc", Reading::kNotANumber, 0},
        {"0x10", Reading::kNotANumber, 0},
        {"1e3", Reading::kNotANumber, 0},
        {"-", Reading::kNotANumber, 0},
        {"+", Reading::kNotANumber, 0},
        {"3 0", Reading::kNotANumber, 0},
        {"--5", Reading::kNotANumber, 0},
        {"5\n", Reading::kNotANumber, 0},
    };
    for (const Case& c : cases) {
        const IdleTimeout t = parse_idle_timeout(c.value);
        const std::string shown = c.value ? std::string("\"") + c.value + "\"" : "unset";
        EXPECT_EQ(t.reading, c.reading) << shown;
        EXPECT_EQ(t.after.count(), c.seconds) << shown;
        EXPECT_EQ(t.ends(), c.seconds > 0) << shown;
    }
}

struct timespec at(long long sec, long nsec = 0) {
    struct timespec t {};
    t.tv_sec = sec;
    t.tv_nsec = nsec;
    return t;
}

// Linux moves a terminal's access time in steps of 8 s: the last read came
// before the end of the step the time is in, never later.
TEST(IdleTimeout, TheTerminalsIdleTimeCountsFromTheEndOfItsEightSecondStep) {
    struct Case {
        struct timespec last_input, now;
        long long idle_ms;
    };
    const Case cases[] = {
        // The step of 1000 ends at 1008.
        {at(1000), at(1000), 0},
        {at(1000), at(1007, 999000000), 0},
        {at(1000), at(1008), 0},
        {at(1000), at(1010, 500000000), 2500},
        {at(1007), at(1010), 2000},
        // 1008 starts the next step, which ends at 1016.
        {at(1008), at(1010), 0},
        {at(1008), at(1016), 0},
        {at(1008), at(1316), 300000},
        // A time set to the nanosecond (at open) counts the same way.
        {at(1003, 885000000), at(1009), 1000},
        // A clock set back never makes a terminal idle.
        {at(1000), at(900), 0},
    };
    for (const Case& c : cases) {
        const nanoseconds idle = terminal_idle_at_least(c.last_input, c.now);
        EXPECT_EQ(idle, std::chrono::milliseconds(c.idle_ms))
            << c.last_input.tv_sec << " at " << c.now.tv_sec << "." << c.now.tv_nsec;
    }
}

TEST(IdleTimeout, TimeLeftIsTheLeastIdleTimeAnyReaderShows) {
    struct Case {
        long long own_ms;
        long long terminal_ms;  // -1: cemenu reads the keys itself
        long long left_ms;
    };
    const Case cases[] = {
        {0, -1, 900000},
        {899999, -1, 1},
        {900000, -1, 0},
        {950000, -1, -50000},
        // While the viewer reads keys: the terminal's own time counts
        // where it is the shorter...
        {950000, 10000, 890000},
        {950000, 0, 900000},
        {950000, 900000, 0},
        // ...and cemenu's where it is (the viewer started a moment ago).
        {2000, 600000, 898000},
        // A clock that stepped back counts as no time.
        {-5000, -1, 900000},
    };
    for (const Case& c : cases) {
        const std::optional<nanoseconds> terminal =
            c.terminal_ms < 0
                ? std::nullopt
                : std::optional<nanoseconds>(std::chrono::milliseconds(c.terminal_ms));
        EXPECT_EQ(idle_time_left(seconds(900), std::chrono::milliseconds(c.own_ms), terminal),
                  std::chrono::milliseconds(c.left_ms))
            << c.own_ms << " " << c.terminal_ms;
    }
}

}  // namespace
}  // namespace cemenu
