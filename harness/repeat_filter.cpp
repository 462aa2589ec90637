/*
 * Follows a terminal's byte stream through a small state machine and copies it out unchanged,
 * except for a finished CSI of digits and a final b, which turns into copies of the last graphic
 * character or into nothing. pass picks the state for each byte, in_ground remembers the
 * character, end_sequence uses it. State outlives the call, so one object must be fed one stream
 * in order.
 */
#include "harness/repeat_filter.h"

#include <cstdint>

namespace cemenu::harness {
namespace {

constexpr char kEsc = '\x1b';
// More than any screen needs; a runaway count is not a test's business.
constexpr long kMaxRepeat = 100000;

// Zero for a byte below C2, which cannot open a multi-byte character: a stray continuation byte,
// or C0 and C1.
int utf8_lead_length(std::uint8_t b) {
    if (b >= 0xF0 && b <= 0xF4) return 4;
    if (b >= 0xE0) return 3;
    if (b >= 0xC2) return 2;
    return 0;
}

}  // namespace

std::string RepeatFilter::pass(std::string_view bytes, bool utf8) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        switch (state_) {
            case State::ground:
                in_ground(c, utf8, out);
                break;
            case State::escape:
                if (c == '[') {
                    sequence_ = "\x1b[";
                    state_ = State::sequence;
                    break;
                }
                // in_ground held the ESC back, so it goes out here together with the byte that
                // followed it.
                out += kEsc;
                out += c;
                // These open strings such as a window title. Their text bypasses in_ground, or a
                // later repeat would draw a letter of the title.
                if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
                    state_ = State::string;
                } else if (b >= 0x20 && b <= 0x2F) {
                    state_ = State::escape_intermediate;  // ESC ( 0 and the like
                } else {
                    state_ = State::ground;
                }
                break;
            case State::escape_intermediate:
                out += c;
                if (b >= 0x30) state_ = State::ground;
                break;
            case State::sequence:
                sequence_ += c;
                if (b >= 0x40 && b <= 0x7E) {
                    end_sequence(out);
                } else if (b < 0x20) {
                    out += sequence_;  // broken: as it came
                    state_ = State::ground;
                }
                break;
            case State::string:
                out += c;
                if (c == '\a') state_ = State::ground;
                if (c == kEsc) state_ = State::string_escape;
                break;
            case State::string_escape:
                out += c;
                state_ = c == '\\' ? State::ground : State::string;
                break;
        }
    }
    return out;
}

void RepeatFilter::in_ground(char c, bool utf8, std::string& out) {
    const auto b = static_cast<std::uint8_t>(c);
    if (c == kEsc) {
        character_left_ = 0;
        state_ = State::escape;  // sent with what follows
        return;
    }
    out += c;
    if (b < 0x20 || b == 0x7F) return;  // controls repeat nothing
    if (!utf8 || b < 0x80) {
        character_left_ = 0;
        last_.assign(1, c);
        return;
    }
    if (character_left_ > 0 && b >= 0x80 && b <= 0xBF) {
        character_ += c;
        // Set only once the character is whole, so a repeat cannot copy half of it: C3 leaves one
        // byte to come, A9 completes it.
        if (--character_left_ == 0) last_ = character_;
        return;
    }
    const int length = utf8_lead_length(b);
    character_.assign(1, c);
    character_left_ = length > 0 ? length - 1 : 0;
}

void RepeatFilter::end_sequence(std::string& out) {
    state_ = State::ground;
    // Cuts off ESC [ and the final byte: for ESC [ 1 2 b, five bytes, it takes two from offset 2,
    // "12".
    const std::string_view body = std::string_view(sequence_).substr(2, sequence_.size() - 3);
    const bool repeat =
        sequence_.back() == 'b' && body.find_first_not_of("0123456789") == std::string_view::npos;
    if (!repeat) {
        out += sequence_;
        return;
    }
    if (mode_ == Mode::ignored) return;
    // Longer digit strings skip std::stol, which throws when a number does not fit a long.
    long count = body.empty() ? 1 : body.size() > 6 ? kMaxRepeat : std::stol(std::string(body));
    if (count == 0) count = 1;
    if (count > kMaxRepeat) count = kMaxRepeat;
    for (long i = 0; i < count; ++i) out += last_;
}

}  // namespace cemenu::harness
