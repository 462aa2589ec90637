/*
 * Checks the translation between code page 437 bytes and Unicode in both directions: bytes to
 * glyphs for drawing, and UTF-8 text back to bytes. What has no byte in the code page becomes a
 * question mark.
 */
#include "model/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace cemenu {
namespace {

std::string utf8_of(std::uint8_t byte) {
    std::string s;
    append_utf8(s, cp437_glyph(byte));
    return s;
}

TEST(Cp437, GlyphsTheProgramDrawsWith) {
    EXPECT_EQ(utf8_of(186), "║");
    EXPECT_EQ(utf8_of(187), "╗");
    EXPECT_EQ(utf8_of(188), "╝");
    EXPECT_EQ(utf8_of(196), "─");
    EXPECT_EQ(utf8_of(200), "╚");
    EXPECT_EQ(utf8_of(201), "╔");
    EXPECT_EQ(utf8_of(205), "═");
}

TEST(Cp437, EveryCodeHasOneDistinctGlyph) {
    std::set<char32_t> seen;
    // Zero is left out. A set of 255 means that no two codes share a glyph.
    for (int b = 1; b < 256; ++b) seen.insert(cp437_glyph(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(seen.size(), 255u);
    EXPECT_EQ(utf8_of('A'), "A");
    EXPECT_EQ(utf8_of(0x82), "é");
    EXPECT_EQ(utf8_of(0xE1), "ß");
    EXPECT_EQ(utf8_of(0xFF), "\u00A0");
    EXPECT_EQ(utf8_of(0x01), "☺");
}

}  // namespace
}  // namespace cemenu

namespace cemenu {
namespace {

TEST(Cp437, Utf8TextComesBackAsCodePage437) {
    struct Case {
        std::string utf8, cp437;
    };
    const Case cases[] = {
        {"plain /home/course", "plain /home/course"},
        {"andré ñ ß ½ ╔═╗", "andr\x82 \xa4 \xe1 \xab \xc9\xcd\xbb"},
        {"no glyph: € 日本", "no glyph: ? ??"},
        {"broken: \xc3 \xff x", "broken: ? ? x"},
    };
    // A character without a glyph gives one question mark, however many bytes it has: the two at
    // the end stand for six bytes.
    for (const Case& k : cases) EXPECT_EQ(cp437_from_utf8(k.utf8), k.cp437) << k.utf8;
}

}  // namespace
}  // namespace cemenu
