// Page breaks for a viewer: a form feed, which a DOS document has where a
// printed page ends, would show as "^L". The viewer gets a rule on a line
// of its own instead; the printer still gets the form feed.
#pragma once

#include <string>
#include <string_view>

namespace cemenu {

// The rule's width: one less than the screen's, so that no terminal wraps it.
inline constexpr std::size_t kPageRuleWidth = 79;

class PageRule {
public:
    // `text` is UTF-8, in pieces of whole characters. Each form feed becomes
    // a line of "─": the text before it on its line ends there, the text
    // after it starts a new line, and a form feed alone on its line gives
    // the rule alone.
    void apply(std::string& text);

private:
    bool at_line_start_ = true;
    bool after_rule_ = false;  // a line break right after the rule is its own
};

}  // namespace cemenu
