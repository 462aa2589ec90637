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

}  // namespace cemenu
