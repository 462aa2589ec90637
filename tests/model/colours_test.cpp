#include "model/colours.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

TEST(Colours, PcNumbersSwapRedAndBlueForAnsi) {
    // PC: black blue green cyan red magenta brown white, then bright.
    constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansi_from_pc(pc), kAnsi[pc]) << "PC colour " << pc;
}

TEST(Colours, BrightForegroundsAreBrightOnSixteenColoursAndBoldOnEight) {
    struct Case {
        int fg, bg, colours;
        Look expected;
    };
    const Case cases[] = {
        {15, 1, 256, {15, 4, false, false}},
        {15, 1, 16, {15, 4, false, false}},
        {15, 1, 8, {7, 4, true, false}},
        {15, 1, 0x1000000, {7, 4, true, false}},  // direct colour
        {9, 0, 8, {4, 0, true, false}},
        {0, 7, 8, {0, 7, false, false}},
        {4, 6, 16, {1, 3, false, false}},
        // No colours: the blue areas turn to reverse video, white stays plain.
        {15, 1, 0, {-1, -1, true, true}},
        {0, 7, 0, {-1, -1, false, false}},
        {7, 0, 0, {-1, -1, false, false}},
        // Never set: the terminal's own colours.
        {255, 255, 256, {-1, -1, false, false}},
    };
    for (const Case& k : cases) {
        const Look got = look_of(k.fg, k.bg, k.colours);
        EXPECT_EQ(got.foreground, k.expected.foreground)
            << k.fg << "/" << k.bg << " on " << k.colours;
        EXPECT_EQ(got.background, k.expected.background)
            << k.fg << "/" << k.bg << " on " << k.colours;
        EXPECT_EQ(got.bold, k.expected.bold) << k.fg << "/" << k.bg << " on " << k.colours;
        EXPECT_EQ(got.reverse, k.expected.reverse) << k.fg << "/" << k.bg << " on " << k.colours;
    }
}

}  // namespace
}  // namespace cemenu
