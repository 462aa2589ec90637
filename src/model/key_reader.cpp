#include "model/key_reader.h"

#include <algorithm>
#include <cstdint>

#include "model/cp437.h"

namespace cemenu {
namespace {

constexpr char kEsc = '\x1b';
// Longer than any key sends; a runaway sequence is cut here.
constexpr std::size_t kMaxSequence = 32;

std::uint8_t byte_at(const std::string& s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}

// The character printed on a keypad key that sends ESC O x in
// application keypad mode; 0 for the other ESC O x keys.
char keypad_character(char final) {
    switch (final) {
        case 'M':
            return '\r';
        case 'j':
            return '*';
        case 'k':
            return '+';
        case 'l':
            return ',';
        case 'm':
            return '-';
        case 'n':
            return '.';
        case 'o':
            return '/';
        case 'X':
            return '=';
        default:
            return (final >= 'p' && final <= 'y') ? static_cast<char>('0' + (final - 'p')) : 0;
    }
}

}  // namespace

void KeyReader::feed(std::string_view bytes, Clock::time_point arrived) {
    if (bytes.empty()) return;
    buffer_.append(bytes);
    arrivals_.push_back({bytes.size(), arrived});
}

void KeyReader::clear() {
    buffer_.clear();
    arrivals_.clear();
}

void KeyReader::consume(std::size_t n) {
    buffer_.erase(0, n);
    while (n > 0) {
        Arrival& first = arrivals_.front();
        const std::size_t used = std::min(n, first.bytes);
        first.bytes -= used;
        n -= used;
        if (first.bytes == 0) arrivals_.pop_front();
    }
}

std::optional<KeyReader::Clock::time_point> KeyReader::deadline() const {
    if (buffer_.empty() || whole_key_length() != 0) return std::nullopt;
    return arrivals_.front().at + escape_delay_;
}

std::optional<std::string> KeyReader::take(Clock::time_point now) {
    if (buffer_.empty()) return std::nullopt;
    std::size_t length = whole_key_length();
    if (length == 0) {
        if (now < arrivals_.front().at + escape_delay_) return std::nullopt;
        // Time is up for the start of a key: a lone ESC is Esc, a cut-off
        // escape sequence is one key, a cut-off UTF-8 character is its
        // first byte as an unwanted key.
        length = buffer_[0] == kEsc ? buffer_.size() : 1;
    }
    std::string key = buffer_.substr(0, length);
    consume(length);
    if (key.size() == 3 && key[0] == kEsc && key[1] == 'O') {
        if (char c = keypad_character(key[2])) return std::string(1, c);
    }
    return key;
}

std::size_t KeyReader::whole_key_length() const {
    if (buffer_[0] == kEsc) return escape_length();
    if (utf8_ && byte_at(buffer_, 0) >= 0x80) return utf8_length();
    return 1;
}

std::size_t KeyReader::escape_length() const {
    const std::size_t size = buffer_.size();
    if (size < 2) return 0;
    const char second = buffer_[1];
    if (second == kEsc) return 1;  // Esc, then another key starting with Esc
    if (second == 'O') return size < 3 ? 0 : 3;
    if (second != '[') {
        // Alt with a key: ESC and one character.
        if (utf8_ && byte_at(buffer_, 1) >= 0x80) {
            const int n = utf8_char_length(std::string_view(buffer_).substr(1));
            if (n == 0) return 0;
            // An invalid byte after ESC is Alt with that byte, as before.
            return 1 + (n < 0 ? 1 : static_cast<std::size_t>(n));
        }
        return 2;
    }
    // CSI: parameter and intermediate bytes, then one final byte. The
    // Linux console's F1-F5 are ESC [ [ and a letter.
    if (size >= 3 && buffer_[2] == '[') return size < 4 ? 0 : 4;
    for (std::size_t i = 2; i < size; ++i) {
        const std::uint8_t b = byte_at(buffer_, i);
        if (b >= 0x40 && b <= 0x7E) return i + 1;
        if (b < 0x20 || b > 0x3F) return i;  // not part of a sequence: it ends here
        if (i + 1 >= kMaxSequence) return i + 1;
    }
    return 0;
}

std::size_t KeyReader::utf8_length() const {
    // A byte that cannot start a character, or a broken one, is a key of
    // its own; the start of a character waits for the rest.
    const int length = utf8_char_length(buffer_);
    return length < 0 ? 1 : static_cast<std::size_t>(length);
}

}  // namespace cemenu
