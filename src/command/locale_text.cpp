#include "command/locale_text.h"

#include <cerrno>

#include "model/cp437.h"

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

char32_t code_point(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return lead;
    char32_t c = lead & (0x7F >> character.size());
    for (std::size_t k = 1; k < character.size(); ++k) {
        c = (c << 6) | (static_cast<unsigned char>(character[k]) & 0x3F);
    }
    return c;
}

}  // namespace

ViewerCharset viewer_charset(std::string_view codeset) {
    const std::string set(codeset);
    if (set == "UTF-8") return {"UTF-8", "utf-8"};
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
    if (plain_ == kNone) {
        out.append(text.size(), '?');
        return;
    }
    char* in = const_cast<char*>(text.data());
    std::size_t left = text.size();
    char buffer[4096];
    while (left > 0) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(plain_, &in, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // A character the set does not have (EILSEQ), or a stray byte.
        const int length = utf8_char_length(std::string_view(in, left));
        const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 1;
        if (length > 0) {
            stand_in(std::string_view(in, size), out);
        } else {
            out += '?';
        }
        in += size;
        left -= size;
        iconv(plain_, nullptr, nullptr, nullptr, nullptr);
    }
}

void LocaleEncoder::stand_in(std::string_view character, std::string& out) {
    if (const char box = box_stand_in(code_point(character)); box != 0) {
        out += box;
        return;
    }
    if (transliterating_ == kNone) {
        out += '?';
        return;
    }
    char* in = const_cast<char*>(character.data());
    std::size_t left = character.size();
    char buffer[32];
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const locale_t before = translit_locale_ != nullptr ? uselocale(translit_locale_) : nullptr;
    const std::size_t done = iconv(transliterating_, &in, &left, &to, &room);
    if (before != nullptr) uselocale(before);
    iconv(transliterating_, nullptr, nullptr, nullptr, nullptr);
    if (done == static_cast<std::size_t>(-1) || to == buffer) {
        out += '?';
    } else {
        out.append(buffer, static_cast<std::size_t>(to - buffer));
    }
}

}  // namespace cemenu
