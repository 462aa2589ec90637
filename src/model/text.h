// Small text helpers shared by the layers above.
#pragma once

#include <string>
#include <string_view>

namespace cemenu {

// "a" to "z" as capitals; every other byte, those above 127 too, stays as
// it is. DOS compared names and command words this way, and the menu
// upper-cases its letters and keys with it.
inline std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Whether the locale's character set (as nl_langinfo(CODESET) names it)
// is UTF-8: glibc says "UTF-8", other C libraries "utf8" or "UTF8". The
// terminal's output and the viewer's character set both go by this.
inline bool is_utf8_codeset(std::string_view codeset) {
    return ascii_upper(codeset) == "UTF-8" || ascii_upper(codeset) == "UTF8";
}

// The name a person knows a character set by: glibc names the C locale's
// "ANSI_X3.4-1968", which is ASCII.
inline std::string codeset_name(std::string_view codeset) {
    return codeset == "ANSI_X3.4-1968" ? "ASCII" : std::string(codeset);
}

// The first line of what a program said, without the blanks and empty
// lines before it: enough for a one-line message.
inline std::string first_line(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \n");
    if (start == std::string_view::npos) return {};
    return std::string(text.substr(start, text.find('\n', start) - start));
}

}  // namespace cemenu
