/*
 * Swaps form feeds in streamed text for a drawn rule, carrying two flags between calls so that a
 * break split across pieces comes out the same.
 */
#include "command/page_rule.h"

namespace cemenu {
namespace {

std::string rule_line() {
    std::string line;
    for (std::size_t i = 0; i < kPageRuleWidth; ++i) line += "\u2500";
    return line + "\n";
}

}  // namespace

void PageRule::apply(std::string& text) {
    // A pending after_rule_ rules out the shortcut: this piece may open with the newline to be
    // dropped.
    if (text.find('\f') == std::string::npos && !after_rule_) {
        if (!text.empty()) at_line_start_ = text.back() == '\n';
        return;
    }
    static const std::string kRule = rule_line();
    std::string out;
    out.reserve(text.size() + kRule.size());
    for (const char c : text) {
        if (c == '\f') {
            if (!at_line_start_) out += '\n';
            out += kRule;
            at_line_start_ = true;
            after_rule_ = true;
            continue;
        }
        // "a\f\nb" becomes "a", the rule and "b", with no blank line between.
        if (after_rule_) {
            after_rule_ = false;
            if (c == '\n') continue;
        }
        out += c;
        at_line_start_ = c == '\n';
    }
    text = std::move(out);
}

}  // namespace cemenu
