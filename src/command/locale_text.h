// A document's text in the character set of the user's locale, for a
// viewer on their terminal. Print spoolers get UTF-8 and need none of this.
#pragma once

#include <iconv.h>
#include <locale.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace cemenu {

struct ViewerCharset {
    std::string name;       // for iconv
    std::string less_name;  // for the viewer's LESSCHARSET
};

// What to send a viewer in a locale whose codeset (nl_langinfo(CODESET))
// is `codeset`: that set where the viewer knows it, else plain ASCII, which
// every terminal shows.
ViewerCharset viewer_charset(std::string_view codeset);

// The stand-in for a box or rule glyph (U+2500 to U+257F): one of + - | =
// (or / \ X for the diagonals); 0 for any other character.
char box_stand_in(char32_t c);

// Ends lines of UTF-8 text that run longer than `longest` characters, as
// text streams through in pieces: a viewer that counts lines reads a whole
// line before it shows any of it, and one line without end (a sparse file)
// would never show.
class LineBreaker {
public:
    explicit LineBreaker(std::size_t longest) : longest_(longest) {}
    // `text` holds whole characters; a line break goes in where needed.
    void apply(std::string& text);

private:
    std::size_t longest_;
    std::size_t column_ = 0;  // characters since the last line break
};

// Converts UTF-8 text to `charset`, a set of one byte a character that holds
// ASCII as it is (as every set viewer_charset names does). What the set
// cannot show becomes a stand-in as wide as the character was, so that a
// document's columns still line up: box and rule glyphs as above, arrows
// as < > ^ v, a letter with a diacritic as its base letter ("é" is "e"),
// anything else one '?' a cell ("£", "¥", "ß", "“"); a character of no
// width (a combining accent) is left out.
class LocaleEncoder {
public:
    explicit LocaleEncoder(const std::string& charset);
    ~LocaleEncoder();
    LocaleEncoder(const LocaleEncoder&) = delete;
    LocaleEncoder& operator=(const LocaleEncoder&) = delete;

    // False when the C library cannot convert to `charset`.
    bool ok() const { return passthrough_ || plain_ != kNone; }
    // `text` holds whole characters; appends the converted text to `out`.
    void convert(std::string_view text, std::string& out);

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    // What one character becomes; iconv is asked once for each, as the
    // text of a large document repeats the same few.
    struct Slot {
        char32_t character = 0;  // 0: empty
        unsigned char length = 0;
        char bytes[15];
    };
    void append_converted(std::string_view character, std::string& out);
    std::string converted(std::string_view character);
    std::string transliterated(std::string_view character, int& cells, bool& letter);

    bool passthrough_ = false;
    std::array<Slot, 4096> cache_{};  // bounded, whatever the document holds
    iconv_t plain_ = kNone;
    iconv_t transliterating_ = kNone;
    locale_t translit_locale_ = nullptr;
};

}  // namespace cemenu
