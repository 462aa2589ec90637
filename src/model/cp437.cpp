/*
 * Translates between code page 437 bytes and Unicode, with the UTF-8 steps that takes. One table
 * covers the control codes and one the upper half; cp437_glyph indexes both, while cp437_from_utf8
 * searches only the upper one. utf8_char_length validates a sequence and utf8_code_point decodes
 * it without checks, so the length must be taken first.
 */
#include "model/cp437.h"

#include <array>

namespace cemenu {
namespace {

// 0x00-0x1F and 0x7F show as pictures on a PC screen, not as controls.
constexpr std::array<char16_t, 32> kLow = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// 0x80-0xFF, eight codes a line.
// clang-format off
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

}  // namespace

// The tests run in ascending order, so the last line sees only 0x80 to 0xFF and its index stays
// within 0 to 127: 0xC9 reads entry 0x49, U+2554.
char32_t cp437_glyph(std::uint8_t byte) {
    if (byte < 0x20) return kLow[byte];
    if (byte == 0x7F) return U'\u2302';
    if (byte < 0x80) return byte;
    return kHigh[byte - 0x80];
}

// Each continuation byte carries six bits, and the lead byte takes what is left: U+2500 becomes E2
// 94 80. The value is not checked, so c must be a valid code point.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Gives the length of the first character, 0 when the bytes end before it does (or there are
// none), and -1 when they cannot be UTF-8. E2 94 gives 0, as a third byte may still come; E2 41
// gives -1.
int utf8_char_length(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead < 0x80) return 1;
    int need;
    std::uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
    // Leads 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they end in the -1 branch
    // along with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i < need; ++i) {
        // Tested byte by byte, so that a wrong byte ahead of the cut still gives -1 and not 0.
        if (static_cast<std::size_t>(i) >= bytes.size()) return 0;
        const auto b = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
        if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return -1;
    }
    return need;
}

// Needs exactly one whole, valid character; an empty view would be read out of bounds.
char32_t utf8_code_point(std::string_view character) {
    const auto lead = static_cast<std::uint8_t>(character[0]);
    if (character.size() == 1) return lead;
    // The mask strips the length marker from the lead byte. For E2 94 80 it is 0x0F, leaving 2;
    // the next two bytes bring that to 0x94 and then 0x2500.
    char32_t c = lead & (0x7F >> character.size());
    for (std::size_t k = 1; k < character.size(); ++k) {
        c = (c << 6) | (static_cast<std::uint8_t>(character[k]) & 0x3F);
    }
    return c;
}

// ASCII passes through unchanged, control codes included. Any other character becomes its
// upper-half byte, or one '?' where that table lacks it.
std::string cp437_from_utf8(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const int length = utf8_char_length(text);
        if (length == 1) {
            out += text[0];
            text.remove_prefix(1);
            continue;
        }
        char byte = '?';
        if (length > 1) {
            const char32_t c = utf8_code_point(text.substr(0, static_cast<std::size_t>(length)));
            for (int b = 0x80; b < 0x100; ++b) {
                if (kHigh[static_cast<std::size_t>(b - 0x80)] == c) byte = static_cast<char>(b);
            }
        }
        out += byte;
        text.remove_prefix(length > 1 ? static_cast<std::size_t>(length) : 1);
    }
    return out;
}

}  // namespace cemenu
