// Turns the bytes a terminal sends into key texts. Pure: it is fed bytes
// with the time they arrived and asked with the time it is now, so it can
// be tested (and fuzzed) without a terminal or a clock.
//
// A key text is
//   - one character for an ordinary key: a byte, or in a UTF-8 locale one
//     whole UTF-8 character (Enter is "\r", Esc is "\x1b");
//   - for a key without a character, the whole escape sequence it sent
//     (at least two bytes, starting with ESC), so that it never equals a
//     letter, Enter or Esc.
// The keypad's keys in application mode (ESC O M, ESC O p ...) are given
// as the characters printed on them, so the keypad Enter is Enter. A key
// sent in kitty's keyboard protocol (CSI code ... u), which a program may
// leave on, is the character of its code when pressed alone or with Shift
// (Esc as CSI 27 u is Esc); a key let go is no key, nor are focus reports
// and the marks around a paste.
//
// What the terminal sends that no key sends is never a key: its answers
// to cemenu's questions (kept for `take_answer`), and any other string
// (OSC, DCS, APC, PM, SOS, reports with a private marker), each dropped
// whole. Keys before and after such a string keep their order.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cemenu {

// An answer the terminal gave: CSI [marker] numbers final.
struct TerminalAnswer {
    char marker = 0;           // '?' or '>' for device attributes, else 0
    char final = 0;            // 'R': where the cursor is; 'c': device attributes
    std::vector<int> numbers;  // -1 where a number was left out
};

class KeyReader {
public:
    using Clock = std::chrono::steady_clock;

    // A terminal sends a key's bytes in one write, so the rest of a key
    // comes at once or not at all: after `escape_delay` the start of a key
    // is taken as it stands.
    KeyReader(bool utf8, std::chrono::milliseconds escape_delay)
        : utf8_(utf8), escape_delay_(escape_delay) {}

    void feed(std::string_view bytes, Clock::time_point arrived);

    // The next whole key, or nothing when the buffer is empty or holds
    // only the start of a key that may still be completed. Once the start
    // of a key has waited the escape delay (counted from its first byte's
    // arrival), it is taken as it stands: a lone Esc, Esc with one byte as
    // Esc and then that byte, the start of a terminal string as nothing.
    std::optional<std::string> take(Clock::time_point now);

    // The oldest answer the terminal gave and nobody took yet.
    std::optional<TerminalAnswer> take_answer();

    // When `take` must be asked again: at once (a time already past) when
    // something whole waits, else when the start of a key will be due;
    // nothing when the buffer is empty.
    std::optional<Clock::time_point> deadline() const;

    // Until `until`, an answer to a question is on its way: the start of a
    // sequence that can be one (ESC [, ESC [ >, ...) is kept whole across
    // pauses longer than the escape delay, until it ends or `until` has
    // passed; so is an Esc that ends a read after other bytes. An Esc read
    // alone is still Esc after the escape delay. Nothing: no answer is
    // due.
    void expect_answer_until(std::optional<Clock::time_point> until) { answer_until_ = until; }

    // While the terminal still owes an answer, even once that time is up,
    // a start that can be one (ESC [ ..., or an Esc that ends a read after
    // an answer or a key's sequence) is kept whole for up to `hold` from its
    // first byte: over a link slower than the question's time an answer
    // comes late and in pieces. Nothing: no answer is owed.
    void expect_late_answer(std::optional<std::chrono::milliseconds> hold) { late_hold_ = hold; }

    // Bytes are waiting that do not make a whole key yet.
    bool incomplete() const { return !buffer_.empty(); }
    void clear();

private:
    enum class Piece { key, answer, other, runaway_sequence, runaway_string };
    struct Scan {
        std::size_t length = 0;  // 0: not whole yet
        Piece piece = Piece::key;
    };
    // What starts at `pos` in the buffer.
    Scan scan(std::size_t pos) const;
    Scan scan_escape(std::size_t pos) const;
    Scan scan_sequence(std::size_t pos) const;
    Scan scan_string(std::size_t pos) const;
    Piece kind_of_sequence(std::string_view sequence) const;
    // Takes the terminal's strings out of the buffer, keys left in order.
    void sift();
    void keep_answer(std::string_view sequence);
    // When the start of a key the buffer begins with is taken as it stands.
    Clock::time_point held_until() const;
    // How many of `bytes` still belong to a string or sequence that ran
    // past the bound; ends the skipping when its end is among them.
    std::size_t runaway_rest(std::string_view bytes);

    // Drops `n` bytes of the buffer from `pos`, and their arrival times.
    void erase(std::size_t pos, std::size_t n);

    struct Arrival {
        std::size_t bytes;  // how many of the buffer's bytes came at `at`
        Clock::time_point at;
    };
    enum class Skipping { nothing, sequence, string, string_escape };

    std::string buffer_;
    std::deque<Arrival> arrivals_;  // oldest first, covering the buffer
    std::deque<std::size_t> keys_;  // lengths of the whole keys the buffer starts with
    std::size_t sifted_ = 0;        // their bytes
    std::deque<TerminalAnswer> answers_;
    Skipping skipping_ = Skipping::nothing;
    std::optional<Clock::time_point> last_arrival_;
    std::optional<Clock::time_point> answer_until_;
    std::optional<std::chrono::milliseconds> late_hold_;
    bool esc_ends_a_read_ = false;     // the last read ended in an Esc, after other bytes
    bool esc_ends_sequences_ = false;  // ...and those held an Esc of their own
    bool utf8_;
    std::chrono::milliseconds escape_delay_;
};

}  // namespace cemenu
