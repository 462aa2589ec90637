#include "command/locale_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cwchar>
#include <cwctype>

#include "model/cp437.h"
#include "model/text.h"

namespace cemenu {
namespace {

// U+2500 to U+257F, sixteen a line: lines as - = |, corners, tees and
// crosses as +.
constexpr std::string_view kBoxStandIns =
    "--||--||--||++++"
    "++++++++++++++++"
    "++++++++++++++++"
    "++++++++++++++++"
    "++++++++++++--||"
    "=|++++++++++++++"
    "++++++++++++++++"
    "+/\\X-|-|-|-|-|-|";

}  // namespace

ViewerCharset viewer_charset(std::string_view codeset) {
    const std::string set(codeset);
    if (is_utf8_codeset(set)) return {"UTF-8", "utf-8"};
    // less's names for the sets it shows: the ISO 8859 family (160 to 255
    // printable), KOI8 and the Windows Cyrillic code page.
    if (set.rfind("ISO-8859-", 0) == 0) return {set, "iso8859"};
    if (set == "KOI8-R" || set == "KOI8-U") return {set, "koi8-r"};
    if (set == "CP1251") return {set, "windows"};
    return {"ASCII", "ascii"};
}

char box_stand_in(char32_t c) {
    if (c < 0x2500 || c > 0x257F) return 0;
    return kBoxStandIns[c - 0x2500];
}

void LineBreaker::apply(std::string& text) {
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n') column_ = 0;
        if (byte == '\n' || (byte & 0xC0) == 0x80) continue;
        if (column_ == longest_) break;
        ++column_;
    }
    if (at == text.size()) return;
    // Rare: only a line that long is copied.
    std::string out(text, 0, at);
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n') column_ = 0;
        if (byte != '\n' && (byte & 0xC0) != 0x80 && column_++ == longest_) {
            out += '\n';
            column_ = 1;
        }
        out += text[at];
    }
    text = std::move(out);
}

LocaleEncoder::LocaleEncoder(const std::string& charset) {
    if (charset == "UTF-8") {
        passthrough_ = true;
        return;
    }
    plain_ = iconv_open(charset.c_str(), "UTF-8");
    transliterating_ = iconv_open((charset + "//TRANSLIT").c_str(), "UTF-8");
    // Transliteration follows the LC_CTYPE in force when iconv runs. The C
    // locale has none for accented letters ("é" would be "?"); C.UTF-8's
    // tables are language-neutral and give "e".
    translit_locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
}

LocaleEncoder::~LocaleEncoder() {
    if (plain_ != kNone) iconv_close(plain_);
    if (transliterating_ != kNone) iconv_close(transliterating_);
    if (translit_locale_ != nullptr) freelocale(translit_locale_);
}

void LocaleEncoder::convert(std::string_view text, std::string& out) {
    if (passthrough_) {
        out.append(text);
        return;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i == text.size()) break;
        const int length = utf8_char_length(text.substr(i));
        if (length <= 0) {  // not UTF-8: nothing the set could show
            out += '?';
            ++i;
            continue;
        }
        append_converted(text.substr(i, static_cast<std::size_t>(length)), out);
        i += static_cast<std::size_t>(length);
    }
}

void LocaleEncoder::append_converted(std::string_view character, std::string& out) {
    const char32_t c = utf8_code_point(character);
    Slot& slot = cache_[c % cache_.size()];
    if (slot.character != c) {
        const std::string bytes = converted(character);
        if (bytes.size() > sizeof slot.bytes) {
            out += bytes;
            return;
        }
        slot.character = c;
        slot.length = static_cast<unsigned char>(bytes.size());
        bytes.copy(slot.bytes, bytes.size());
    }
    out.append(slot.bytes, slot.length);
}

namespace {

// One character through `cd`; false when it cannot be converted.
bool convert_one(iconv_t cd, std::string_view character, std::string& out) {
    char* in = const_cast<char*>(character.data());
    std::size_t left = character.size();
    char buffer[64];
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t done = iconv(cd, &in, &left, &to, &room);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (done == static_cast<std::size_t>(-1) || to == buffer) return false;
    out.assign(buffer, static_cast<std::size_t>(to - buffer));
    return true;
}

}  // namespace

namespace {

char arrow_stand_in(char32_t c) {
    switch (c) {
        case U'←':
            return '<';
        case U'→':
            return '>';
        case U'↑':
            return '^';
        case U'↓':
            return 'v';
        default:
            return 0;
    }
}

// A letter with a diacritic is its base letter: the C library's
// transliteration makes it one ASCII letter ("é" is "e"). Anything else is
// '?', one for each cell the character takes: "£" is not "G" (for "GBP"),
// nor "ß" "s".
std::string stand_in_for(const std::string& transliteration, bool letter, int cells) {
    const bool base_letter = letter && cells == 1 && transliteration.size() == 1 &&
                             std::isalpha(static_cast<unsigned char>(transliteration[0])) != 0;
    if (base_letter) return transliteration;
    return std::string(static_cast<std::size_t>(cells), '?');
}

}  // namespace

std::string LocaleEncoder::converted(std::string_view character) {
    std::string out;
    if (plain_ != kNone && convert_one(plain_, character, out)) return out;
    const char32_t c = utf8_code_point(character);
    if (const char box = box_stand_in(c); box != 0) return std::string(1, box);
    if (const char arrow = arrow_stand_in(c); arrow != 0) return std::string(1, arrow);
    int cells = 1;
    bool letter = false;
    const std::string transliteration = transliterated(character, cells, letter);
    return stand_in_for(transliteration, letter, cells);
}

// What the C library's transliteration makes of `character` ("" for
// nothing), how many cells the character itself takes and whether it is a
// letter.
std::string LocaleEncoder::transliterated(std::string_view character, int& cells, bool& letter) {
    // Both follow the LC_CTYPE in force: C.UTF-8's, which knows every
    // character's width and has language-neutral transliterations.
    const locale_t before = translit_locale_ != nullptr ? uselocale(translit_locale_) : nullptr;
    const auto wide = static_cast<wchar_t>(utf8_code_point(character));
    const int width = wcwidth(wide);
    cells = width < 0 ? 1 : width;
    letter = iswalpha(static_cast<wint_t>(wide)) != 0;
    std::string out;
    const bool done = transliterating_ != kNone && convert_one(transliterating_, character, out);
    if (before != nullptr) uselocale(before);
    return done ? out : "";
}

}  // namespace cemenu
