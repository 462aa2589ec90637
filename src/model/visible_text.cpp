/*
 * Consumes the text from the front, one character or one bad byte at a time, and builds a copy
 * with controls and invalid bytes spelled in printable ASCII.
 */
#include "model/visible_text.h"

#include <cstdint>

#include "model/cp437.h"

namespace cemenu {
namespace {

void append_hex(std::string& out, std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

}  // namespace

std::string visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<std::uint8_t>(text[0]);
        if (byte < 0x20 || byte == 0x7F) {
            out += '^';
            // Flipping bit 6 gives the caret letter: a tab, 0x09, becomes 0x49, "I".
            out += static_cast<char>(byte ^ 0x40);
            text.remove_prefix(1);
            continue;
        }
        if (byte < 0x80) {
            out += text[0];
            text.remove_prefix(1);
            continue;
        }
        const int length = utf8_char_length(text);
        // In UTF-8 these are C2 80 to C2 9F, so C2 85 is escaped while C2 A0 is copied.
        const bool c1 = length == 2 && byte == 0xC2 && static_cast<std::uint8_t>(text[1]) < 0xA0;
        if (length <= 0 || c1) {
            // An invalid sequence gives up one byte only, so decoding resumes at the very next
            // one.
            const std::size_t n = c1 ? 2 : 1;
            for (std::size_t k = 0; k < n; ++k) append_hex(out, static_cast<std::uint8_t>(text[k]));
            text.remove_prefix(n);
            continue;
        }
        out.append(text.substr(0, static_cast<std::size_t>(length)));
        text.remove_prefix(static_cast<std::size_t>(length));
    }
    return out;
}

}  // namespace cemenu
