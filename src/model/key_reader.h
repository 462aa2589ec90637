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
// as the characters printed on them, so the keypad Enter is Enter.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace cemenu {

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
    // arrival), it is taken as it stands: a lone Esc, or a cut-off sequence
    // as one key without a character.
    std::optional<std::string> take(Clock::time_point now);

    // When `take` must be asked again because the start of a key will be
    // due; nothing when no such start waits.
    std::optional<Clock::time_point> deadline() const;

    // Bytes are waiting that do not make a whole key yet.
    bool incomplete() const { return !buffer_.empty(); }
    void clear();

private:
    // Length of the key at the start of the buffer, 0 if it is not whole.
    std::size_t whole_key_length() const;
    std::size_t escape_length() const;
    std::size_t utf8_length() const;

    // Drops the first `n` bytes of the buffer and their arrival times.
    void consume(std::size_t n);

    struct Arrival {
        std::size_t bytes;  // how many of the buffer's bytes came at `at`
        Clock::time_point at;
    };

    std::string buffer_;
    std::deque<Arrival> arrivals_;  // oldest first, covering the buffer
    bool utf8_;
    std::chrono::milliseconds escape_delay_;
};

}  // namespace cemenu
