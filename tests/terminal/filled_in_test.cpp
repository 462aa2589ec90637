#include "terminal/filled_in.h"

#include <gtest/gtest.h>

#include <string>

namespace cemenu {
namespace {

// Asked in an order that would give a neighbour's text back if two
// parameters shared a slot, inside and outside what is kept.
TEST(FilledIn, EachParameterGetsItsOwnTextInsideAndOutsideWhatIsKept) {
    const std::string cup = "\x1b[%i%p1%d;%p2%dH";
    FilledIn table(cup);
    table.keep(2, 3, 10, 4);  // rows 2-4, columns 10-13
    struct Case {
        int row, col;
        const char* text;
    };
    const Case cases[] = {
        {2, 10, "\x1b[3;11H"}, {2, 11, "\x1b[3;12H"},         {3, 10, "\x1b[4;11H"},
        {4, 13, "\x1b[5;14H"}, {2, 13, "\x1b[3;14H"},         {2, 10, "\x1b[3;11H"},
        {1, 10, "\x1b[2;11H"}, {5, 10, "\x1b[6;11H"},         {2, 9, "\x1b[3;10H"},
        {2, 14, "\x1b[3;15H"}, {900, 1234, "\x1b[901;1235H"}, {3, 10, "\x1b[4;11H"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(table(c.row, c.col)), c.text) << c.row << "," << c.col;
    }
    // Kept for another block, the old texts are gone.
    table.keep(0, 2, 0, 2);
    EXPECT_EQ(std::string(table(1, 1)), "\x1b[2;2H");
    EXPECT_EQ(std::string(table(2, 10)), "\x1b[3;11H");
}

TEST(FilledIn, LongTextsAndEmptyCapabilities) {
    // 22 bytes: longer than a slot holds, kept apart and still right.
    const std::string direct = "\x1b[38;2;%p1%d;%p1%d;%p1%d;%p2%dm";
    FilledIn colour(direct);
    colour.keep(0, 256, 0, 256);
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(std::string(colour(100, 200)), "\x1b[38;2;100;100;100;200m");
        EXPECT_EQ(std::string(colour(7, 8)), "\x1b[38;2;7;7;7;8m");
    }
    const std::string none;
    FilledIn missing(none);
    missing.keep(0, 10);
    EXPECT_TRUE(missing(3).empty());
    EXPECT_TRUE(missing(30).empty());
    // One parameter, counted from 1.
    const std::string cuf = "\x1b[%p1%dC";
    FilledIn forward(cuf);
    forward.keep(1, 80);
    EXPECT_EQ(std::string(forward(1)), "\x1b[1C");
    EXPECT_EQ(std::string(forward(80)), "\x1b[80C");
    EXPECT_EQ(std::string(forward(81)), "\x1b[81C");
    EXPECT_EQ(std::string(forward(0)), "\x1b[0C");
}

}  // namespace
}  // namespace cemenu
