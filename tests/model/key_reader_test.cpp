#include "model/key_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace cemenu {
namespace {

using Keys = std::vector<std::string>;
using Clock = KeyReader::Clock;
using std::chrono::milliseconds;

constexpr milliseconds kDelay{25};
// An arbitrary start: the tests use times relative to it.
const Clock::time_point t0{};

Clock::time_point at(int ms) {
    return t0 + milliseconds(ms);
}

// All keys in `bytes` as they arrive together, then what the escape delay
// running out makes of the rest.
Keys keys_of(const std::string& bytes, bool utf8 = true) {
    KeyReader reader(utf8, kDelay);
    // Feeding and the first round of taking share one time, so an Esc at the end stays held until
    // the second round, which asks exactly at the delay.
    reader.feed(bytes, t0);
    Keys keys;
    while (auto key = reader.take(t0)) keys.push_back(*key);
    while (auto key = reader.take(at(25))) keys.push_back(*key);
    return keys;
}

// The brackets keep the borders between keys visible: "a" and "b" give [a][b], while one key "ab"
// gives [ab]. Bytes are read as unsigned char so that those from 0x80 up are written as \x codes
// and not taken for negative numbers.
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
    // An unfinished sequence ends in one of three ways. A control byte cuts it, and the part
    // before comes out as one key. The delay splits a bare Esc [ or Esc O into two keys. The delay
    // also drops a sequence that already has parameters.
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
        // The menu has no Alt: Esc, then the letter, however soon it came.
        {"Esc then a letter",
         "\x1b"
         "e",
         {"\x1b", "e"}},
        {"Esc then an accented letter", "\x1b\xc3\xa9", {"\x1b", "\xc3\xa9"}},
        {"control keys are keys", "\x03\x1a\x1c", {"\x03", "\x1a", "\x1c"}},
        {"UTF-8 characters", "\xc3\xa9\xe2\x82\xac", {"\xc3\xa9", "\xe2\x82\xac"}},
        {"invalid bytes one key each", "\xff\x80z", {"\xff", "\x80", "z"}},
        {"broken UTF-8 character", "\xe2\x82Q", {"\xe2", "\x82", "Q"}},
        {"surrogates are not characters", "\xed\xa0\x80", {"\xed", "\xa0", "\x80"}},
        {"sequence cut by a control byte", "\x1b[1\rA", {"\x1b[1", "\r", "A"}},
        {"Esc and [ at the delay", "\x1b[", {"\x1b", "["}},
        {"Esc and O at the delay", "\x1bO", {"\x1b", "O"}},
        {"a cut-off sequence at the delay is no key", "\x1b[1;5", {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(printable(keys_of(k.bytes)), printable(k.keys)) << k.what;
    }
}

// kitty's keyboard protocol, left on by another program: a key with a
// character, alone or with Shift, is that character; a key let go is no
// key; with other modifiers, or without a character, it stays a sequence
// that matches no letter.
TEST(KeyReader, KeysInTheModesAnotherProgramLeftOnAreTheKeysTheyStandFor) {
    struct Case {
        const char* what;
        std::string bytes;
        Keys keys;
    };
    const Case cases[] = {
        {"Esc", "\x1b[27u", {"\x1b"}},
        {"Enter and the keypad's Enter", "\x1b[13u\x1b[57414u", {"\r", "\r"}},
        {"a letter, and with Shift", "\x1b[100u\x1b[100;2u", {"d", "D"}},
        {"Shift's own text field", "\x1b[113;2;81u", {"Q"}},
        {"Caps Lock and Num Lock change nothing", "\x1b[27;65u\x1b[27;129u", {"\x1b", "\x1b"}},
        {"pressed, repeated, let go", "\x1b[97;1:1u\x1b[97;1:2u\x1b[97;1:3u", {"a", "a"}},
        {"Esc let go is no Esc", "\x1b[27;1:3ux", {"x"}},
        {"a letter with an alternate key", "\x1b[97:65u", {"a"}},
        {"a character past ASCII", "\x1b[233u", {"\xc3\xa9"}},
        {"Ctrl-C stays a sequence", "\x1b[99;5u", {"\x1b[99;5u"}},
        {"Alt-Esc stays a sequence", "\x1b[27;3u", {"\x1b[27;3u"}},
        {"kitty's own key codes (F13) stay sequences", "\x1b[57376u", {"\x1b[57376u"}},
        {"a surrogate code stays a sequence", "\x1b[55296u", {"\x1b[55296u"}},
        {"no code: not kitty's", "\x1b[;5u", {"\x1b[;5u"}},
        {"the cursor restore of old terminals", "\x1b[u", {"\x1b[u"}},
        // Other modes a program may leave on: focus reports and the marks
        // around a paste are no keys; what is pasted is typed.
        {"focus in and out", "\x1b[Ia\x1b[O", {"a"}},
        {"a bracketed paste", "\x1b[200~q\r\x1b[201~", {"q", "\r"}},
        {"F9 and F10 stay keys", "\x1b[20~\x1b[21~", {"\x1b[20~", "\x1b[21~"}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(printable(keys_of(k.bytes)), printable(k.keys)) << k.what;
    }
    // Outside UTF-8 only ASCII is one key.
    EXPECT_EQ(keys_of("\x1b[233u", false), (Keys{"\x1b[233u"}));
    EXPECT_EQ(keys_of("\x1b[27u", false), (Keys{"\x1b"}));
}

TEST(KeyReader, OutsideUtf8EveryHighByteIsOneKey) {
    // With UTF-8 off, the two bytes that would form one accented letter come out separately.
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
    // In the case with deadline 55, "x" is taken at 0 and the first Esc is held until 25, so
    // asking at 26 gives it. The second Esc arrives at 30 with "q", which is given at 40, and its
    // own delay ends at 30 + 25 = 55.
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
         {";", "5", "C"},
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
            // A step either feeds or asks, so the order of two steps with the same time matters:
            // asking first at 25 gives the Esc away before "[A" arrives.
            if (!step.bytes.empty()) {
                reader.feed(step.bytes, at(step.ms));
            } else {
                while (auto key = reader.take(at(step.ms))) keys.push_back(*key);
            }
        }
        EXPECT_EQ(printable(keys), printable(k.keys)) << k.what;
        const auto due = reader.deadline();
        // A deadline exists only while something is held back, so cases that end with nothing
        // pending expect none.
        EXPECT_EQ(due.has_value(), k.deadline.has_value()) << k.what;
        if (due && k.deadline) {
            EXPECT_EQ(*due, at(*k.deadline)) << k.what;
        }
    }
}

// While an answer is due (until 1000 ms here), what begins as one waits
// across pauses longer than the escape delay; an Esc typed alone is Esc
// after the delay as ever, and once the answer's time is up the start of
// a sequence is taken as it stands.
TEST(KeyReader, WhileAnAnswerIsDueWhatBeginsAsOneIsKeptWhole) {
    struct Step {
        int ms;
        std::string bytes;  // empty: the reader is only asked
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Keys keys;
        std::vector<int> finals;      // of the answers taken
        std::optional<int> deadline;  // after the last step
        bool owed = false;            // the answer is still owed after its time
    };
    const Case cases[] = {
        {"an answer in pieces 40 ms apart",
         {{0, "\x1b[>"}, {30, ""}, {40, "84;0"}, {70, ""}, {80, ";0c"}, {80, ""}},
         {},
         {'c'},
         {}},
        {"keys after it keep their order",
         {{0, "\x1b[3"}, {50, ""}, {60, ";5Rx"}, {60, ""}},
         {"x"},
         {'R'},
         {}},
        {"an Esc that ends a read after other bytes",
         {{0, "c\x1b"}, {30, ""}, {60, "[3;5R"}, {60, ""}},
         {"c"},
         {'R'},
         {}},
        {"an Esc typed alone", {{0, "\x1b"}, {25, ""}}, {"\x1b"}, {}, {}},
        {"Esc, then a letter",
         {{0,
           "\x1b"
           "d"},
          {0, ""}},
         {"\x1b", "d"},
         {},
         {}},
        {"a start waits for the answer's time", {{0, "\x1b[>8"}, {900, ""}}, {}, {}, 1000},
        {"and is dropped once it is up",
         {{0, "\x1b[>8"}, {1000, ""}, {1010, "4c"}, {1010, ""}},
         {"4", "c"},
         {},
         {}},
        {"a key whole at once is not held", {{0, "\x1b[A"}, {0, ""}}, {"\x1b[A"}, {}, {}},
        // Over a link slower than the answer's time: still owed, an answer
        // is one however late its pieces come, each start held a second.
        {"owed, one that began in time and ends after it",
         {{900, "\x1b[>0;2"}, {1000, ""}, {1050, "76;0c"}, {1050, ""}},
         {},
         {'c'},
         {},
         true},
        {"owed, one that begins late in pieces 150 ms apart",
         {{1100, "\x1b[2;"}, {1200, ""}, {1250, "3R"}, {1250, ""}},
         {},
         {'R'},
         {},
         true},
        {"owed, a late start is held a second from its first byte",
         {{1100, "\x1b[>8"}, {1500, ""}},
         {},
         {},
         2100,
         true},
        {"owed, and no longer",
         {{1100, "\x1b[>8"}, {2100, ""}, {2110, "4c"}, {2110, ""}},
         {"4", "c"},
         {},
         {},
         true},
        // A read that ends in the Esc of a late answer's start, after
        // another answer: the rest comes 50 ms later.
        {"owed, a late start cut after its Esc",
         {{1100, "\x1b[>83;40900;0c\x1b"}, {1125, ""}, {1150, "[2;3R"}, {1150, ""}},
         {},
         {'c', 'R'},
         {},
         true},
        // Typed quickly over a slow link: a key and Esc in one read.
        {"owed, an Esc after a typed key is Esc after the delay",
         {{1100, "a\x1b"}, {1125, ""}},
         {"a", "\x1b"},
         {},
         {},
         true},
        {"owed, an Esc typed alone late is still Esc",
         {{1100, "\x1b"}, {1125, ""}},
         {"\x1b"},
         {},
         {},
         true},
        {"nothing owed, a late start is taken as it stands",
         {{1100, "\x1b[>8"}, {1125, ""}, {1150, "4c"}, {1150, ""}},
         {"4", "c"},
         {},
         {}},
    };
    for (const Case& k : cases) {
        KeyReader reader(true, kDelay);
        reader.expect_answer_until(at(1000));
        if (k.owed) reader.expect_late_answer(std::chrono::milliseconds(1000));
        Keys keys;
        std::vector<int> finals;
        for (const Step& step : k.steps) {
            if (!step.bytes.empty()) {
                reader.feed(step.bytes, at(step.ms));
                continue;
            }
            while (auto key = reader.take(at(step.ms))) keys.push_back(*key);
            while (auto answer = reader.take_answer()) finals.push_back(answer->final);
        }
        EXPECT_EQ(printable(keys), printable(k.keys)) << k.what;
        EXPECT_EQ(finals, k.finals) << k.what;
        const auto due = reader.deadline();
        EXPECT_EQ(due.has_value(), k.deadline.has_value()) << k.what;
        if (due && k.deadline) {
            EXPECT_EQ(*due, at(*k.deadline)) << k.what;
        }
    }
}

// Something whole that waits makes the reader due at once: a wait must
// not sleep on keys already read (with the terminal's answers, say).
TEST(KeyReader, AWholeKeyWaitingIsDueAtOnce) {
    KeyReader reader(true, kDelay);
    reader.feed("\x1b[3;5Rx", at(10));
    ASSERT_TRUE(reader.take_answer());
    const auto due = reader.deadline();
    ASSERT_TRUE(due.has_value());
    EXPECT_LE(*due, at(10));
    EXPECT_EQ(reader.take(at(10)), std::optional<std::string>("x"));
    EXPECT_FALSE(reader.deadline().has_value());
}

TEST(KeyReader, TheSameBytesSplitTheSameWayWhateverTheirArrival) {
    // Keys, multi-byte characters, strings, reports and an old-style mouse report follow one
    // another, so that the cuts fall inside every kind. \xe2 stands before a string on purpose, as
    // a character that never gets completed.
    const std::string bytes =
        "a\x1b[A\x1bOB\xc3\xa9\r\x1b[15~\x1bOMz\xe2\x1b]2;t\a\x82\x1b[2;3R\x1b[>0;1c\x1bq\x1b[M "
        "D(e";
    const Keys whole = keys_of(bytes);
    for (std::size_t chunk = 1; chunk <= 4; ++chunk) {
        KeyReader reader(true, kDelay);
        Keys keys;
        for (std::size_t i = 0; i < bytes.size(); i += chunk) {
            // Every piece carries the same time, so the delay cannot run out between them and only
            // the cutting differs. Taking after each piece tempts the reader to give an Esc away
            // too early.
            reader.feed(bytes.substr(i, chunk), t0);
            while (auto key = reader.take(t0)) keys.push_back(*key);
        }
        while (auto key = reader.take(at(25))) keys.push_back(*key);
        EXPECT_EQ(printable(keys), printable(whole)) << "fed " << chunk << " bytes at a time";
    }
}

}  // namespace
}  // namespace cemenu

namespace cemenu {
namespace {

TEST(KeyReader, WhatTheTerminalSendsThatIsNoKeyIsDroppedWholeBetweenKeys) {
    const std::string long_sequence = "\x1b[" + std::string(200, '1') + ";" + std::string(1, 'D');
    struct Case {
        const char* what;
        std::string bytes;
        Keys keys;
    };
    // A report and a key can share a form. "\x1b[2;3R" is dropped as a cursor position, but with 1
    // as its first number the same form is a modified F3. The oldest mouse form has three more
    // bytes after the M, and these must go with it or they would look like typed letters. In the
    // last case the three high bytes would form one valid character if they were joined.
    const Case cases[] = {
        {"an OSC colour report, ended by ST", "a\x1b]11;rgb:0000/0000/0000\x1b\\b", {"a", "b"}},
        {"an OSC ended by BEL", "\x1b]2;BCD\ae", {"e"}},
        {"a DCS, an APC, a PM, an SOS",
         "\x1bP1$r0m\x1b\\\x1b_Gi=1\x1b\\\x1b^x\x1b\\\x1bXy\x1b\\q",
         {"q"}},
        {"a 40-byte DA1 report", "\x1b[?" + std::string(34, '1') + "c" + "C", {"C"}},
        {"a CSI of 205 bytes is one key", long_sequence + "x", {long_sequence, "x"}},
        {"a mouse report", "\x1b[<0;12;5M\r", {"\r"}},
        // The oldest form, from a tracking mode another program left on: a
        // click at column 36 gives the letter D as its column.
        {"a mouse report in the oldest form", "\x1b[M D(\x1b[M#D(z", {"z"}},
        {"the oldest form cut off at the delay", "x\x1b[M D", {"x"}},
        {"a cursor position on row 2", "\x1b[2;3RA", {"A"}},
        {"a cursor position on row 12", "\x1b[12;80R", {}},
        {"modified F3 is a key", "\x1b[1;2R\x1b[1;5R", {"\x1b[1;2R", "\x1b[1;5R"}},
        {"an ESC inside a string ends it", "\x1b]2;ab\x1b[Ac", {"\x1b[A", "c"}},
        {"a string cut off at the delay", "x\x1b]11;rgb:00", {"x"}},
        // Taken out, a string does not join the bytes around it.
        {"between a broken character and stray bytes",
         "\xe2\x1b[=A\xb2\xb2",
         {"\xe2", "\xb2", "\xb2"}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(printable(keys_of(k.bytes)), printable(k.keys)) << k.what;
    }
}

TEST(KeyReader, AStringPastTheBoundIsDroppedToItsEnd) {
    struct Case {
        const char* what;
        std::string start, rest;  // the rest arrives in a second piece
        Keys keys;
    };
    // The two pieces together pass 10000 bytes. Nothing may come out after the first piece, and
    // after the second just the letter behind the terminator.
    const std::string digits(5000, '7');
    const Case cases[] = {
        {"an OSC of 10000 bytes", "\x1b]2;" + digits, digits + "\aB", {"B"}},
        {"its ST split between pieces", "\x1b]2;" + digits + "\x1b", "\\C", {"C"}},
        {"a CSI of 10000 bytes", "\x1b[" + digits, digits + "mD", {"D"}},
    };
    for (const Case& k : cases) {
        KeyReader reader(true, kDelay);
        reader.feed(k.start, t0);
        Keys keys;
        while (auto key = reader.take(t0)) keys.push_back(*key);
        reader.feed(k.rest, at(1));
        while (auto key = reader.take(at(1))) keys.push_back(*key);
        EXPECT_EQ(printable(keys), printable(k.keys)) << k.what;
        // Nothing may remain held once the terminator has been seen, or the next key would be
        // swallowed.
        EXPECT_FALSE(reader.incomplete()) << k.what;
    }
    // An endless string ends at a pause: what is typed after it is keys.
    KeyReader reader(true, kDelay);
    reader.feed("\x1b]2;" + digits, t0);
    EXPECT_EQ(reader.take(t0), std::nullopt);
    reader.feed(digits, at(1));
    EXPECT_EQ(reader.take(at(1)), std::nullopt);
    // The second piece came at 1 ms and still belonged to the string. After a pause of 299 ms the
    // string counts as over, so "q" is a key.
    reader.feed("q", at(300));
    EXPECT_EQ(reader.take(at(300)), "q");
}

TEST(KeyReader, AnswersAreKeptInOrderAndKeysAroundThemKeepTheirs) {
    KeyReader reader(true, kDelay);
    // Keys typed before and after, in pieces that cut the answers.
    reader.feed("a\x1b[>83;409", t0);
    // The cut falls inside a number: 409 and 00 have to join to 40900. The second report is still
    // open when "a" is taken.
    reader.feed("00;0c\x1b[2;", at(1));
    EXPECT_EQ(reader.take(at(1)), "a");
    reader.feed("3Rb", at(2));
    const auto da2 = reader.take_answer();
    ASSERT_TRUE(da2.has_value());
    EXPECT_EQ(da2->marker, '>');
    EXPECT_EQ(da2->final, 'c');
    EXPECT_EQ(da2->numbers, (std::vector<int>{83, 40900, 0}));
    const auto position = reader.take_answer();
    ASSERT_TRUE(position.has_value());
    // A report without a marker character after the bracket has 0 here.
    EXPECT_EQ(position->marker, 0);
    EXPECT_EQ(position->final, 'R');
    EXPECT_EQ(position->numbers, (std::vector<int>{2, 3}));
    EXPECT_EQ(reader.take_answer(), std::nullopt);
    // Fetching the answers does not disturb the keys: "b" came behind both reports and is still
    // waiting.
    EXPECT_EQ(reader.take(at(2)), "b");
    EXPECT_EQ(reader.take(at(2)), std::nullopt);
    // A number left out is -1.
    reader.feed("\x1b[?;1c", at(3));
    EXPECT_EQ(reader.take_answer()->numbers, (std::vector<int>{-1, 1}));
}

}  // namespace
}  // namespace cemenu
