#include "model/visible_text.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

TEST(Visible, MakesEveryControlVisibleAndKeepsTheRest) {
    const struct {
        std::string text;
        const char* expected;
    } kCases[] = {
        {"/srv/course", "/srv/course"},
        {"Café § ½ ╔", "Café § ½ ╔"},
        {"a\x1b]0;owned\x07z", "a^[]0;owned^Gz"},  // a window title
        {"tab\there\nnew line\r", "tab^Ihere^Jnew line^M"},
        {std::string("nul\0end", 7), "nul^@end"},
        {"del\x7f", "del^?"},
        {"csi \xc2\x9b"
         "2J",
         "csi \\xC2\\x9B2J"},  // C1 in UTF-8
        {"\x9b"
         "2J",
         "\\x9B2J"},                         // C1 as a raw byte
        {"caf\xe9!", "caf\\xE9!"},           // Latin-1, not UTF-8
        {"cut \xe2\x95", "cut \\xE2\\x95"},  // a character cut short
        {"", ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(visible(c.text), c.expected) << c.expected;
}

}  // namespace
}  // namespace cemenu
