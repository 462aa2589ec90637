#include "model/key_reader.h"

#include <algorithm>
#include <cstdint>

#include "model/cp437.h"

namespace cemenu {
namespace {

constexpr char kEsc = '\x1b';
// Longer than any key or answer a terminal sends; a sequence or string
// that runs past it is dropped up to its end.
constexpr std::size_t kMaxSequence = 4096;
// Answers kept for the taking; older ones give way.
constexpr std::size_t kMaxAnswers = 16;

constexpr char kBel = '\a';

bool parameter_or_intermediate(std::uint8_t b) {
    return b >= 0x20 && b <= 0x3F;
}
bool final_byte(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM), ESC X (SOS): a string
// up to BEL or ESC \.
bool string_introducer(char c) {
    return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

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

// kitty's keyboard protocol, which a program may leave on: a key comes as
// CSI code[:alternates] [; modifiers[:event]] [; text] u.
struct KittyKey {
    long code = -1;
    int modifiers = 0;  // bits: 1 Shift, 2 Alt, 4 Ctrl, ...; the locks left out
    int event = 1;      // 1 press, 2 repeat, 3 release
};

constexpr long kKittyKeypadEnter = 57414;
constexpr int kKittyShift = 1;
constexpr int kKittyLocks = 64 | 128;  // Caps Lock, Num Lock

std::optional<KittyKey> kitty_key(std::string_view sequence) {
    if (sequence.size() < 4 || sequence.back() != 'u' || sequence[2] < '0' || sequence[2] > '9')
        return std::nullopt;
    const std::string_view body = sequence.substr(2, sequence.size() - 3);
    // Fields by ';', parts of a field by ':'.
    long numbers[2][2] = {{-1, -1}, {-1, -1}};
    int field = 0, part = 0;
    for (const char c : body) {
        if (c == ';') {
            ++field;
            part = 0;
        } else if (c == ':') {
            ++part;
        } else if (c >= '0' && c <= '9') {
            if (field < 2 && part < 2) {
                long& n = numbers[field][part];
                n = std::min(9999999L, (n < 0 ? 0 : n) * 10 + (c - '0'));
            }
        } else {
            return std::nullopt;
        }
    }
    KittyKey key;
    key.code = numbers[0][0];
    if (key.code < 0) return std::nullopt;
    if (numbers[1][0] > 0) key.modifiers = static_cast<int>(numbers[1][0] - 1) & ~kKittyLocks;
    if (numbers[1][1] > 0) key.event = static_cast<int>(numbers[1][1]);
    return key;
}

// What a kitty key report is as a key text: a key with a character,
// pressed alone or with Shift, is that character (Esc is Esc, the keypad's
// Enter is Enter); any other stays the sequence, a key the menu has no use
// for.
std::string kitty_key_text(const KittyKey& key, std::string sequence, bool utf8) {
    if ((key.modifiers & ~kKittyShift) != 0) return sequence;
    long code = key.code;
    if (code == kKittyKeypadEnter) code = '\r';
    const bool control = code == '\r' || code == '\t' || code == kEsc || code == 0x7F;
    const bool character = code >= 0x20 && code < 0x110000 && !(code >= 0xD800 && code <= 0xDFFF) &&
                           !(code >= 0xE000 && code <= 0xF8FF);  // kitty's own keys
    if (!control && !character) return sequence;
    if (!control && (key.modifiers & kKittyShift) != 0 && code >= 'a' && code <= 'z') code -= 32;
    if (code < 0x80) return std::string(1, static_cast<char>(code));
    if (!utf8) return sequence;
    std::string text;
    append_utf8(text, static_cast<char32_t>(code));
    return text;
}

}  // namespace

void KeyReader::feed(std::string_view bytes, Clock::time_point arrived) {
    // After a pause, what comes is typed: a runaway string ends there.
    if (last_arrival_ && arrived - *last_arrival_ >= escape_delay_) skipping_ = Skipping::nothing;
    last_arrival_ = arrived;
    bytes.remove_prefix(runaway_rest(bytes));
    if (bytes.empty()) return;
    // An Esc typed alone comes alone; one after other bytes in the same
    // read is the start of what a terminal sent.
    esc_ends_a_read_ = bytes.size() > 1 && bytes.back() == kEsc;
    esc_ends_sequences_ =
        esc_ends_a_read_ && bytes.substr(0, bytes.size() - 1).find(kEsc) != std::string_view::npos;
    buffer_.append(bytes);
    arrivals_.push_back({bytes.size(), arrived});
}

void KeyReader::clear() {
    buffer_.clear();
    arrivals_.clear();
    keys_.clear();
    sifted_ = 0;
    answers_.clear();
    skipping_ = Skipping::nothing;
}

void KeyReader::erase(std::size_t pos, std::size_t n) {
    buffer_.erase(pos, n);
    std::size_t start = 0;  // where the arrival starts in the buffer
    for (auto it = arrivals_.begin(); it != arrivals_.end() && n > 0;) {
        if (start + it->bytes <= pos) {
            start += it->bytes;
            ++it;
            continue;
        }
        const std::size_t from = pos > start ? pos - start : 0;
        const std::size_t used = std::min(n, it->bytes - from);
        it->bytes -= used;
        n -= used;
        if (it->bytes == 0) {
            it = arrivals_.erase(it);
        } else {
            start += it->bytes;
            ++it;
        }
    }
}

std::size_t KeyReader::runaway_rest(std::string_view bytes) {
    std::size_t i = 0;
    if (skipping_ == Skipping::string_escape) {
        if (bytes.empty()) return 0;
        skipping_ = Skipping::string;
        if (bytes[0] == '\\') {
            skipping_ = Skipping::nothing;
            return 1;
        }
    }
    for (; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (skipping_ == Skipping::sequence) {
            if (parameter_or_intermediate(b)) continue;
            skipping_ = Skipping::nothing;
            return final_byte(b) ? i + 1 : i;
        }
        if (skipping_ == Skipping::string) {
            if (b == kBel) {
                skipping_ = Skipping::nothing;
                return i + 1;
            }
            if (b != kEsc) continue;
            if (i + 1 == bytes.size()) {
                skipping_ = Skipping::string_escape;
                return i + 1;
            }
            skipping_ = Skipping::nothing;
            return bytes[i + 1] == '\\' ? i + 2 : i;
        }
        return i;
    }
    return i;
}

std::optional<KeyReader::Clock::time_point> KeyReader::deadline() const {
    if (buffer_.empty()) return std::nullopt;
    if (!keys_.empty() || scan(0).length != 0) return arrivals_.front().at;
    return held_until();
}

// Over a slow or bursty link an answer can come in pieces further apart
// than any key's: while one is due, what begins as one waits for its end.
KeyReader::Clock::time_point KeyReader::held_until() const {
    const Clock::time_point typed = arrivals_.front().at + escape_delay_;
    const bool begins_a_sequence = buffer_.size() >= 2 && buffer_[0] == kEsc && buffer_[1] == '[';
    const bool may_be_answer =
        begins_a_sequence || (buffer_.size() == 1 && buffer_[0] == kEsc && esc_ends_a_read_);
    Clock::time_point until = typed;
    if (may_be_answer && answer_until_) until = std::max(until, *answer_until_);
    // Late, a start is held from its own first byte, and so is an Esc that
    // ends a read of what the terminal sent (another answer before it);
    // one after typed keys alone waits the Esc delay only.
    const bool cut_after_sequences =
        buffer_.size() == 1 && buffer_[0] == kEsc && esc_ends_sequences_;
    if ((begins_a_sequence || cut_after_sequences) && late_hold_)
        until = std::max(until, arrivals_.front().at + *late_hold_);
    return until;
}

std::optional<TerminalAnswer> KeyReader::take_answer() {
    sift();
    if (answers_.empty()) return std::nullopt;
    TerminalAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

// Keys are told apart once: a string taken out from between two keys must
// not join what was before it with what comes after.
void KeyReader::sift() {
    for (std::size_t pos = sifted_; pos < buffer_.size();) {
        const Scan s = scan(pos);
        if (s.length == 0) return;
        switch (s.piece) {
            case Piece::key:
                keys_.push_back(s.length);
                sifted_ += s.length;
                pos += s.length;
                continue;
            case Piece::answer:
                keep_answer(std::string_view(buffer_).substr(pos, s.length));
                break;
            case Piece::runaway_sequence:
                skipping_ = Skipping::sequence;
                break;
            case Piece::runaway_string:
                skipping_ = Skipping::string;
                break;
            case Piece::other:
                break;
        }
        erase(pos, s.length);
        erase(pos, runaway_rest(std::string_view(buffer_).substr(pos)));
    }
}

void KeyReader::keep_answer(std::string_view sequence) {
    TerminalAnswer answer;
    answer.final = sequence.back();
    std::string_view numbers = sequence.substr(2, sequence.size() - 3);
    if (!numbers.empty() && numbers[0] >= 0x3C) {
        answer.marker = numbers[0];
        numbers.remove_prefix(1);
    }
    int n = -1;
    for (const char c : numbers) {
        if (c >= '0' && c <= '9') {
            n = std::min(99999999, (n < 0 ? 0 : n) * 10 + (c - '0'));
        } else {
            answer.numbers.push_back(n);
            n = -1;
        }
    }
    answer.numbers.push_back(n);
    if (answers_.size() == kMaxAnswers) answers_.pop_front();
    answers_.push_back(std::move(answer));
}

std::optional<std::string> KeyReader::take(Clock::time_point now) {
    sift();
    if (buffer_.empty()) return std::nullopt;
    std::size_t length = 0;
    if (!keys_.empty()) {
        length = keys_.front();
        keys_.pop_front();
        sifted_ -= length;
    } else {
        if (now < held_until()) return std::nullopt;
        // Time is up for the start of a key: Esc alone or with one byte is
        // Esc (what follows is a key of its own); the start of a terminal
        // string is dropped; a cut-off UTF-8 character is its first byte
        // as an unwanted key.
        if (buffer_[0] == kEsc && buffer_.size() > 2) {
            erase(0, buffer_.size());
            return std::nullopt;
        }
        length = 1;
    }
    std::string key = buffer_.substr(0, length);
    erase(0, length);
    if (key.size() == 3 && key[0] == kEsc && key[1] == 'O') {
        if (char c = keypad_character(key[2])) return std::string(1, c);
    }
    if (const std::optional<KittyKey> kitty = kitty_key(key))
        return kitty_key_text(*kitty, std::move(key), utf8_);
    return key;
}

KeyReader::Scan KeyReader::scan(std::size_t pos) const {
    if (buffer_[pos] == kEsc) return scan_escape(pos);
    if (utf8_ && byte_at(buffer_, pos) >= 0x80) {
        // A byte that cannot start a character, or a broken one, is a key
        // of its own; the start of a character waits for the rest.
        const int length = utf8_char_length(std::string_view(buffer_).substr(pos));
        return {length < 0 ? 1 : static_cast<std::size_t>(length), Piece::key};
    }
    return {1, Piece::key};
}

KeyReader::Scan KeyReader::scan_escape(std::size_t pos) const {
    const std::size_t size = buffer_.size() - pos;
    if (size < 2) return {};
    const char second = buffer_[pos + 1];
    if (second == 'O') return {size < 3 ? 0u : 3u, Piece::key};
    if (second == '[') return scan_sequence(pos);
    if (string_introducer(second)) return scan_string(pos);
    // Esc, then another key: the menu has no use for Alt, and over a slow
    // link Esc and the next key arrive together.
    return {1, Piece::key};
}

// CSI: parameter and intermediate bytes, then one final byte. The Linux
// console's F1-F5 are ESC [ [ and a letter. A mouse report in its oldest
// form (a tracking mode another program left on) is ESC [ M and three
// bytes, button, column and row, any of which may be a letter.
KeyReader::Scan KeyReader::scan_sequence(std::size_t pos) const {
    const std::size_t size = buffer_.size() - pos;
    if (size >= 3 && buffer_[pos + 2] == '[') return {size < 4 ? 0u : 4u, Piece::key};
    if (size >= 3 && buffer_[pos + 2] == 'M') return {size < 6 ? 0u : 6u, Piece::other};
    for (std::size_t i = 2; i < size; ++i) {
        const std::uint8_t b = byte_at(buffer_, pos + i);
        if (final_byte(b)) {
            return {i + 1, kind_of_sequence(std::string_view(buffer_).substr(pos, i + 1))};
        }
        if (!parameter_or_intermediate(b)) return {i, Piece::key};  // it ends here
        if (i + 1 >= kMaxSequence) return {i + 1, Piece::runaway_sequence};
    }
    return {};
}

// Keys send no private marker (< = > ?) and no cursor position: a report
// of row 2 or lower cannot be a modified F3 (CSI 1 ; m R).
KeyReader::Piece KeyReader::kind_of_sequence(std::string_view sequence) const {
    const char first = sequence[2];
    const char final = sequence.back();
    if (first >= 0x3C && first <= 0x3F) {
        return final == 'c' && (first == '?' || first == '>') ? Piece::answer : Piece::other;
    }
    // Focus reports (CSI I, CSI O) and the marks around a paste (CSI 200 ~,
    // CSI 201 ~): modes another program may leave on; no key sends them.
    const std::string_view body = sequence.substr(2);
    if (body == "I" || body == "O" || body == "200~" || body == "201~") return Piece::other;
    // A key let go, in kitty's protocol, is no key.
    if (const std::optional<KittyKey> kitty = kitty_key(sequence); kitty && kitty->event == 3) {
        return Piece::other;
    }
    if (final == 'R' && first >= '0' && first <= '9') {
        const bool row_one = first == '1' && (sequence.size() == 4 || sequence[3] == ';');
        if (!row_one) return Piece::answer;
    }
    return Piece::key;
}

KeyReader::Scan KeyReader::scan_string(std::size_t pos) const {
    const std::size_t size = buffer_.size() - pos;
    for (std::size_t i = 2; i < size; ++i) {
        const char b = buffer_[pos + i];
        if (b == kBel) return {i + 1, Piece::other};
        if (b == kEsc) {
            if (i + 1 == size) return {};
            // Any other ESC ends the string unfinished and starts a key.
            return {buffer_[pos + i + 1] == '\\' ? i + 2 : i, Piece::other};
        }
        if (i + 1 >= kMaxSequence) return {i + 1, Piece::runaway_string};
    }
    return {};
}

}  // namespace cemenu
