// Code page 437, the character set of the PC text screen and of the
// course documents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cemenu {

// The glyph a PC screen shows for the byte (0 shows as a blank).
char32_t cp437_glyph(std::uint8_t byte);

void append_utf8(std::string& out, char32_t code_point);

// The length of the UTF-8 character at the start of `bytes` when it is
// whole and valid; 0 when `bytes` ends inside it; -1 when it is not valid
// UTF-8 (overlong forms and surrogates included).
int utf8_char_length(std::string_view bytes);

// The code point of `character`, one whole UTF-8 character (as
// utf8_char_length measures it); a single byte stands for itself.
char32_t utf8_code_point(std::string_view character);

// UTF-8 text (a file name, a message) for the screen: each character as
// its code page 437 byte, or '?' where code page 437 has none or the text
// is not valid UTF-8.
std::string cp437_from_utf8(std::string_view text);

namespace glyph {
inline constexpr char kVertical = static_cast<char>(186);
inline constexpr char kTopRight = static_cast<char>(187);
inline constexpr char kBottomRight = static_cast<char>(188);
inline constexpr char kRule = static_cast<char>(196);
inline constexpr char kBottomLeft = static_cast<char>(200);
inline constexpr char kTopLeft = static_cast<char>(201);
inline constexpr char kHorizontal = static_cast<char>(205);
}  // namespace glyph

}  // namespace cemenu
