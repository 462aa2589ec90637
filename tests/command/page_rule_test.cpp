/*
 * Runs each sample text, cut into pieces, through one PageRule and compares the joined output with
 * the expected text.
 */
#include "command/page_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cemenu {
namespace {

// The text comes in pieces: where a piece ends must not change what the
// viewer gets.
TEST(PageRule, AFormFeedIsARuleOnALineOfItsOwnWhereverThePiecesEnd) {
    std::string rule;
    // The character takes three bytes in UTF-8, so the string is appended once per column; a fill
    // with a single char could not build it.
    for (std::size_t i = 0; i < kPageRuleWidth; ++i) rule += "─";
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::string expected;
    };
    const Case cases[] = {
        {"alone on its line", {"page one\n\fpage two\n"}, "page one\n" + rule + "\npage two\n"},
        {"alone, then its line end", {"one\n\f\ntwo\n"}, "one\n" + rule + "\ntwo\n"},
        {"the line end in the next piece", {"one\n\f", "\ntwo\n"}, "one\n" + rule + "\ntwo\n"},
        {"in the middle of a line", {"one\ftwo\n"}, "one\n" + rule + "\ntwo\n"},
        {"the middle, cut before it", {"one", "\ftwo"}, "one\n" + rule + "\ntwo"},
        {"two in a row", {"\f\f\n"}, rule + "\n" + rule + "\n"},
        {"an empty line after it stays", {"one\n\f\n\ntwo"}, "one\n" + rule + "\n\ntwo"},
        {"none", {"plain\n", "text"}, "plain\ntext"},
    };
    for (const Case& c : cases) {
        // New for each case but kept across its pieces, since the result depends on earlier ones:
        // after "one", the piece "\ftwo" needs a line end before the rule.
        PageRule page_rule;
        std::string out;
        // A copy, because apply() changes the piece in place and the cases are const.
        for (std::string piece : c.pieces) {
            page_rule.apply(piece);
            out += piece;
        }
        EXPECT_EQ(out, c.expected) << c.what;
        EXPECT_EQ(out.find('\f'), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace cemenu
