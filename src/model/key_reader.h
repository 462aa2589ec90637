// Turns the bytes a terminal sends into key texts. Pure: it is fed bytes
// and told when the escape delay has run out, so it can be tested (and
// fuzzed) without a terminal.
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

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cemenu {

class KeyReader {
public:
    explicit KeyReader(bool utf8) : utf8_(utf8) {}

    void feed(std::string_view bytes) { buffer_.append(bytes); }

    // The next whole key, or nothing when the buffer is empty or holds
    // only the start of a key. With `expired` set, a start that has waited
    // past the escape delay is taken as it stands: a lone Esc, or a cut-off
    // sequence as one key without a character.
    std::optional<std::string> take(bool expired = false);

    // Bytes are waiting that do not make a whole key yet.
    bool incomplete() const { return !buffer_.empty(); }
    void clear() { buffer_.clear(); }

private:
    // Length of the key at the start of the buffer, 0 if it is not whole.
    std::size_t whole_key_length() const;
    std::size_t escape_length() const;
    std::size_t utf8_length() const;

    std::string buffer_;
    bool utf8_;
};

}  // namespace cemenu
