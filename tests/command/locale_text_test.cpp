#include "command/locale_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cemenu {
namespace {

TEST(ViewerCharset, TheLocalesSetWhereLessKnowsItElseAscii) {
    struct Case {
        const char* codeset;
        const char* name;
        const char* less_name;
    };
    const Case cases[] = {
        {"UTF-8", "UTF-8", "utf-8"},
        // Other C libraries name it so; the terminal takes them as UTF-8 too.
        {"utf8", "UTF-8", "utf-8"},
        {"UTF8", "UTF-8", "utf-8"},
        {"ANSI_X3.4-1968", "ASCII", "ascii"},  // the C locale, or one that is not installed
        {"ISO-8859-1", "ISO-8859-1", "iso8859"},
        {"ISO-8859-15", "ISO-8859-15", "iso8859"},
        {"KOI8-R", "KOI8-R", "koi8-r"},
        {"CP1251", "CP1251", "windows"},
        {"EUC-JP", "ASCII", "ascii"},
        {"", "ASCII", "ascii"},
    };
    for (const Case& k : cases) {
        const ViewerCharset charset = viewer_charset(k.codeset);
        EXPECT_EQ(charset.name, k.name) << k.codeset;
        EXPECT_EQ(charset.less_name, k.less_name) << k.codeset;
    }
}

TEST(BoxStandIn, LinesCornersAndNothingElse) {
    const std::pair<char32_t, char> cases[] = {
        {U'─', '-'}, {U'━', '-'}, {U'═', '='}, {U'│', '|'}, {U'║', '|'}, {U'╔', '+'},  {U'╝', '+'},
        {U'┼', '+'}, {U'╬', '+'}, {U'╟', '+'}, {U'╭', '+'}, {U'╱', '/'}, {U'╲', '\\'}, {U'╳', 'X'},
        {U'╴', '-'}, {U'╿', '|'}, {U'A', 0},   {U'▀', 0},   {U'░', 0},
    };
    for (const auto& [c, stand_in] : cases) {
        EXPECT_EQ(box_stand_in(c), stand_in) << static_cast<unsigned>(c);
    }
}

TEST(LocaleEncoder, WhatTheSetCannotShowBecomesAStandIn) {
    struct Case {
        const char* charset;
        std::string text;
        std::string bytes;
    };
    const std::string sample = "╔═╗ café Ärger ½ ß IRC §179 ░ ←[2J “q” 😀 £ 5 ¥ ñ ł";
    const Case cases[] = {
        {"UTF-8", sample, sample},
        // Only a letter with a diacritic is a letter: "£ 5" is not "G 5".
        {"ASCII", sample, "+=+ cafe Arger ? ? IRC ?179 ? <[2J ?q? ?? ? 5 ? n l"},
        {"ISO-8859-1", sample,
         "+=+ caf\xe9 \xc4rger \xbd \xdf IRC \xa7"
         "179 ? <[2J ?q? ?? \xa3 5 \xa5 \xf1 l"},
        // One cell for one cell, so that a document's boxes line up: a
        // stand-in takes the width of what it stands for.
        {"ASCII", "│ Wert ½ │", "| Wert ? |"},
        {"ASCII", "│ Œuvre → 日本 │", "| ?uvre > ???? |"},
        {"ASCII", "e\u0301t\u00e9", "ete"},        // a combining accent takes no cell
        {"KOI8-R", "╔═╗ ║", "\xa5\xa0\xa8 \xa1"},  // KOI8-R has box glyphs of its own
        {"ASCII", "line\n\tTAB\f", "line\n\tTAB\f"},
    };
    for (const Case& k : cases) {
        LocaleEncoder encoder(k.charset);
        ASSERT_TRUE(encoder.ok()) << k.charset;
        std::string out;
        encoder.convert(k.text, out);
        EXPECT_EQ(out, k.bytes) << k.charset << ": " << k.text;
    }
}

// Lines are cut at the width in characters, not bytes, across pieces, and
// a line break resets the count.
TEST(LineBreaker, ALineLongerThanTheLimitIsBrokenAtACharacter) {
    struct Case {
        std::vector<std::string> pieces;
        std::string out;
    };
    const Case cases[] = {
        {{"abcd\nefgh\n"}, "abcd\nefgh\n"},   {{"abcdefghij"}, "abcd\nefgh\nij"},
        {{"ab", "cd", "ef"}, "abcd\nef"},     {{"ééééé"}, "éééé\né"},
        {{"abc\n", "defgh"}, "abc\ndefg\nh"}, {{"abcd", "\n", "efgh"}, "abcd\nefgh"},
    };
    for (const Case& k : cases) {
        LineBreaker breaker(4);
        std::string out;
        for (std::string piece : k.pieces) {
            breaker.apply(piece);
            out += piece;
        }
        EXPECT_EQ(out, k.out) << k.pieces.front();
    }
}

TEST(LocaleEncoder, ASetTheLibraryDoesNotKnowIsNotOk) {
    EXPECT_FALSE(LocaleEncoder("NO-SUCH-SET").ok());
}

}  // namespace
}  // namespace cemenu
