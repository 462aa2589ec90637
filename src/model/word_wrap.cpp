/*
 * Cuts lines off the front of a shrinking view until the rest fits.
 */
#include "model/word_wrap.h"

namespace cemenu {

std::vector<std::string> wrap_words(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        if (text.size() <= width) {
            lines.emplace_back(text);
            break;
        }
        // The search includes index `width`, so a word that just fits stays whole: "abcd ef" at
        // width 4 gives "abcd" and "ef".
        std::size_t cut = text.rfind(' ', width);
        if (cut == std::string_view::npos || cut == 0) cut = width;
        lines.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    return lines;
}

}  // namespace cemenu
