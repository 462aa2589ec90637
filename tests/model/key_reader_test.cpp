#include "model/key_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace cemenu {
namespace {

using Keys = std::vector<std::string>;
using Clock = KeyReader::Clock;
using std::chrono::milliseconds;

constexpr milliseconds kDelay{25};
const Clock::time_point t0{};

Clock::time_point at(int ms) {
    return t0 + milliseconds(ms);
}

// All keys in `bytes` as they arrive together, then what the escape delay
// running out makes of the rest.
Keys keys_of(const std::string& bytes, bool utf8 = true) {
    KeyReader reader(utf8, kDelay);
    reader.feed(bytes, t0);
    Keys keys;
    while (auto key = reader.take(t0)) keys.push_back(*key);
    while (auto key = reader.take(at(25))) keys.push_back(*key);
    return keys;
}

std::string printable(const Keys& keys) {
    std::string out;
    for (const auto& k : keys) {
        out += '[';
        for (unsigned char c : k) {
            if (c < 0x20 || c >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
        out += ']';
    }
    return out;
}

TEST(KeyReader, SplitsBytesIntoKeys) {
    struct Case {
        const char* what;
        std::string bytes;
        Keys keys;
    };
    const Case cases[] = {
        {"letters", "aB", {"a", "B"}},
        {"Enter and a lone Esc", "\r\x1b", {"\r", "\x1b"}},
        {"Esc then Esc", "\x1b\x1b", {"\x1b", "\x1b"}},
        {"cursor up, normal mode", "\x1b[A", {"\x1b[A"}},
        {"cursor up, application mode", "\x1bOA", {"\x1bOA"}},
        {"F5 with parameters", "\x1b[15~x", {"\x1b[15~", "x"}},
        {"modified cursor key", "\x1b[1;5Cq", {"\x1b[1;5C", "q"}},
        {"Linux console F1", "\x1b[[Aa", {"\x1b[[A", "a"}},
        {"keypad Enter in application mode", "\x1bOM", {"\r"}},
        {"keypad digit and minus", "\x1bOr\x1bOm", {"2", "-"}},
        {"Alt with a letter",
         "\x1b"
         "a",
         {"\x1b"
          "a"}},
        {"Alt with an accented letter", "\x1b\xc3\xa9", {"\x1b\xc3\xa9"}},
        {"control keys are keys", "\x03\x1a\x1c", {"\x03", "\x1a", "\x1c"}},
        {"UTF-8 characters", "\xc3\xa9\xe2\x82\xac", {"\xc3\xa9", "\xe2\x82\xac"}},
        {"invalid bytes one key each", "\xff\x80z", {"\xff", "\x80", "z"}},
        {"broken UTF-8 character", "\xe2\x82Q", {"\xe2", "\x82", "Q"}},
        {"surrogates are not characters", "\xed\xa0\x80", {"\xed", "\xa0", "\x80"}},
        {"sequence cut by a control byte", "\x1b[1\rA", {"\x1b[1", "\r", "A"}},
        {"cut-off sequence at the delay", "\x1b[", {"\x1b["}},
        {"cut-off SS3 at the delay", "\x1bO", {"\x1bO"}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(printable(keys_of(k.bytes)), printable(k.keys)) << k.what;
    }
}

TEST(KeyReader, OutsideUtf8EveryHighByteIsOneKey) {
    EXPECT_EQ(keys_of("\xc3\xa9", false), (Keys{"\xc3", "\xa9"}));
}

// Bytes arriving at given times, and what the reader gives when asked at
// given times; the escape delay is 25 ms.
TEST(KeyReader, TheEscapeDelayCountsFromAKeysFirstByte) {
    struct Step {
        int ms;             // when
        std::string bytes;  // arriving then; empty: the reader is only asked
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Keys keys;                    // everything taken, in order
        std::optional<int> deadline;  // what is due after the last step, in ms
    };
    const Case cases[] = {
        {"lone Esc, asked before the delay", {{0, "\x1b"}, {24, ""}}, {}, 25},
        {"lone Esc, asked exactly at the delay", {{0, "\x1b"}, {25, ""}}, {"\x1b"}, {}},
        {"lone Esc, asked after the delay", {{0, "\x1b"}, {90, ""}}, {"\x1b"}, {}},
        {"a byte just before the delay completes the key",
         {{0, "\x1b"}, {24, "[A"}, {24, ""}},
         {"\x1b[A"},
         {}},
        {"a byte at the delay comes too late when asked first",
         {{0, "\x1b"}, {25, ""}, {25, "[A"}, {25, ""}},
         {"\x1b", "[", "A"},
         {}},
        {"a sequence cut by a short pause",
         {{0, "\x1b["}, {10, "1;5"}, {20, "C"}, {20, ""}},
         {"\x1b[1;5C"},
         {}},
        {"a sequence cut by a long pause",
         {{0, "\x1b[1"}, {30, ""}, {30, ";5C"}, {30, ""}},
         {"\x1b[1", ";", "5", "C"},
         {}},
        {"the delay counts from the held key's own first byte",
         {{0, "x\x1b"}, {0, ""}, {26, ""}, {30, "q\x1b"}, {40, ""}},
         {"x", "\x1b", "q"},
         55},
        {"a whole key is not held back", {{0, "ab"}, {0, ""}}, {"a", "b"}, {}},
    };
    for (const Case& k : cases) {
        KeyReader reader(true, kDelay);
        Keys keys;
        for (const Step& step : k.steps) {
            if (!step.bytes.empty()) {
                reader.feed(step.bytes, at(step.ms));
            } else {
                while (auto key = reader.take(at(step.ms))) keys.push_back(*key);
            }
        }
        EXPECT_EQ(printable(keys), printable(k.keys)) << k.what;
        const auto due = reader.deadline();
        EXPECT_EQ(due.has_value(), k.deadline.has_value()) << k.what;
        if (due && k.deadline) {
            EXPECT_EQ(*due, at(*k.deadline)) << k.what;
        }
    }
}

TEST(KeyReader, TheSameBytesSplitTheSameWayWhateverTheirArrival) {
    const std::string bytes = "a\x1b[A\x1bOB\xc3\xa9\r\x1b[15~\x1bOMz";
    const Keys whole = keys_of(bytes);
    for (std::size_t chunk = 1; chunk <= 4; ++chunk) {
        KeyReader reader(true, kDelay);
        Keys keys;
        for (std::size_t i = 0; i < bytes.size(); i += chunk) {
            reader.feed(bytes.substr(i, chunk), t0);
            while (auto key = reader.take(t0)) keys.push_back(*key);
        }
        while (auto key = reader.take(at(25))) keys.push_back(*key);
        EXPECT_EQ(printable(keys), printable(whole)) << "fed " << chunk << " bytes at a time";
    }
}

}  // namespace
}  // namespace cemenu
