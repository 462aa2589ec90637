/*
 * Checks that first_line returns the first line holding more than blanks, without its leading
 * blanks or line end, and an empty string when there is no such line.
 */
#include "model/text.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

TEST(FirstLine, SkipsLeadingBlanksAndEmptyLines) {
    const struct {
        const char* text;
        const char* expected;
    } kCases[] = {
        {"lp: Error - no default destination\nmore", "lp: Error - no default destination"},
        {"\n\n  scheduler is running\n", "scheduler is running"},
        {"no line end", "no line end"},
        {"", ""},
        {" \n \n", ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(first_line(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace cemenu
