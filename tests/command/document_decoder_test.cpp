/*
 * Checks how document bytes become UTF-8 text: detect_encoding picks UTF-8 or code page 437 from
 * the first part, and a DocumentDecoder then appends the decoded text piece by piece. The decoder
 * keeps state between calls, since a CR or the start of a UTF-8 character can only be judged by
 * the bytes after it. Callers stop feeding it once decode returns false and call finish at the
 * end, which writes out what was still held back.
 */
#include "command/document_decoder.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

using E = DocumentEncoding;

// The flag more_follows matters only for a character left incomplete at the very end. In "caf\xc3"
// the last byte starts a two-byte character: with more to come it may still be completed, so the
// part counts as UTF-8; at the end of the file it cannot be, so the whole is code page 437. In
// "\xc3(" the "(" already rules out a character, whatever follows.
TEST(DetectEncoding, FromTheFirstPartUpToItsCtrlZ) {
    struct Case {
        const char* what;
        std::string first_part;
        bool more_follows;
        E encoding;
    };
    const Case cases[] = {
        {"ASCII", "IRC 179\r\n", false, E::kUtf8},
        {"UTF-8", "caf\xc3\xa9 \xe2\x95\x94", false, E::kUtf8},
        {"code page 437", "caf\x82", false, E::kCp437},
        {"a character cut by the end of the part", "caf\xc3", true, E::kUtf8},
        {"a character cut by the end of the file", "caf\xc3", false, E::kCp437},
        {"cut, but the document ended before", "caf\xc3\xa9\x1a\xc3", true, E::kUtf8},
        {"left-over bytes after the Ctrl-Z", "caf\xc3\xa9\x1a\x82\xff", false, E::kUtf8},
        {"an invalid byte before the end of the part", "\xc3(", true, E::kCp437},
        {"empty", "", false, E::kUtf8},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(detect_encoding(k.first_part, k.more_follows), k.encoding) << k.what;
    }
}

std::string decode_in_pieces(E encoding, std::string_view bytes, std::size_t at) {
    DocumentDecoder decoder(encoding);
    std::string text;
    // The second piece is given only while the document goes on. A cut at 0 or at the full size
    // makes one piece empty, which must change nothing.
    if (decoder.decode(bytes.substr(0, at), text)) decoder.decode(bytes.substr(at), text);
    decoder.finish(text);
    return text;
}

std::string decode_byte_by_byte(E encoding, std::string_view bytes) {
    DocumentDecoder decoder(encoding);
    std::string text;
    for (char c : bytes) {
        // The view points at the loop's own variable, which the next turn overwrites, so the
        // decoder has to keep its own copy of the bytes it holds back.
        if (!decoder.decode(std::string_view(&c, 1), text)) break;
    }
    decoder.finish(text);
    return text;
}

// Each document, whole and cut into pieces at every place (so a CR LF or
// a UTF-8 character is split between two reads), gives the same text.
TEST(DocumentDecoder, DecodesTheSameWhereverTheFileIsCut) {
    struct Case {
        const char* what;
        E encoding;
        std::string bytes;
        std::string text;
    };
    // Literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: "\x15179" would be one escape. The row with a NUL gives its length, 6, as the
    // string would otherwise end at the NUL. In "a\rb\r\r\nc\r" only the CR right before the LF is
    // dropped; the other three become ♪, the last of them in finish.
    const Case cases[] = {
        {"DOS lines", E::kCp437, "Schedule A\r\nline two\r\n", "Schedule A\nline two\n"},
        {"box glyphs", E::kCp437, "\xc9\xcd\xbb\r\n\xba \xba\r\n\xc8\xcd\xbc", "╔═╗\n║ ║\n╚═╝"},
        {"accents and symbols", E::kCp437, "caf\x82 \x9c\x9d \xe1 \xf8 \xab", "café £¥ ß ° ½"},
        {"pictures for control bytes", E::kUtf8,
         "IRC \x15"
         "179 \x14 \x07 \x01\x02\x03",
         "IRC §179 ¶ • ☺☻♥"},
        {"escape codes are pictures too", E::kUtf8, "\x1b]0;title\x07\x1b[2J", "←]0;title•←[2J"},
        {"NUL, backspace, DEL", E::kCp437,
         std::string("a\0b\x08"
                     "c\x7f",
                     6),
         "a b◘c⌂"},
        {"tab, line feed, form feed stay", E::kUtf8, "a\tb\nc\fd", "a\tb\nc\fd"},
        {"a lone CR is its picture", E::kCp437, "a\rb\r\r\nc\r", "a♪b♪\nc♪"},
        {"the document ends at its first Ctrl-Z", E::kCp437,
         "end\r\n\x1a\x1a\x1a"
         "GARBAGE AFTER EOF",
         "end\n"},
        {"a CR before the Ctrl-Z", E::kCp437, "end\r\x1a\n", "end♪"},
        {"UTF-8 passes", E::kUtf8, "caf\xc3\xa9 \xe2\x95\x94 \xf0\x9f\x98\x80\r\n", "café ╔ 😀\n"},
        {"C1 controls in UTF-8", E::kUtf8,
         "a\xc2\x9b"
         "2J\xc2\x85",
         "a\uFFFD2J\uFFFD"},
        {"a byte that is not UTF-8 in a UTF-8 document", E::kUtf8, "caf\xc3\xa9 \x82 \xe2\x95",
         "café é Γò"},
        {"a UTF-8 character cut by the Ctrl-Z", E::kUtf8, "a\xe2\x95\x1a", "aΓò"},
        // Cut between two reads, it turns out not to be a character: its
        // bytes are code page 437, what follows is read afresh.
        {"a cut character that turns out invalid", E::kUtf8, "caf\xe2\x95(x\xc3\xa9", "cafΓò(xé"},
        {"the C1 range ends at U+009F; U+00A0 is text", E::kUtf8, "\xc2\x9f|\xc2\xa0|",
         "\uFFFD|\u00A0|"},
        {"empty", E::kCp437, "", ""},
    };
    for (const Case& k : cases) {
        // The bound is inclusive, so that a document of n bytes is cut in n + 1 ways, the empty
        // ones at both ends included.
        for (std::size_t at = 0; at <= k.bytes.size(); ++at) {
            EXPECT_EQ(decode_in_pieces(k.encoding, k.bytes, at), k.text)
                << k.what << ", cut at " << at;
        }
        EXPECT_EQ(decode_byte_by_byte(k.encoding, k.bytes), k.text) << k.what << ", byte by byte";
    }
}

TEST(DocumentDecoder, SaysWhenTheDocumentHasEnded) {
    DocumentDecoder decoder(E::kCp437);
    std::string text;
    EXPECT_TRUE(decoder.decode("first ", text));
    EXPECT_FALSE(decoder.decode("second\x1a third", text));
    // Once ended, the decoder stays ended: this call adds nothing, though its bytes hold no
    // Ctrl-Z.
    EXPECT_FALSE(decoder.decode("fourth", text));
    EXPECT_TRUE(decoder.ended());
    EXPECT_EQ(text, "first second");
}

TEST(DecodeDocument, EveryCode437ByteDecodesToOneCharacter) {
    std::string all;
    // An int, because an unsigned char would wrap from 0xFF to 0 and the loop would not end. The
    // first byte, 0x80, cannot start a UTF-8 character, so decode_document has to settle on code
    // page 437 without being told.
    for (int b = 0x80; b < 0x100; ++b) all += static_cast<char>(b);
    const std::string text = decode_document(all);
    EXPECT_TRUE(valid_utf8(text));
    std::size_t characters = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), one for each character: é
    // is C3 A9 and counts once. This holds only for valid UTF-8, hence the check before it.
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    EXPECT_EQ(characters, 128u);
}

TEST(ValidUtf8, RejectsWhatIsNotUtf8) {
    EXPECT_TRUE(valid_utf8("ascii"));
    EXPECT_TRUE(valid_utf8("\xf0\x9f\x98\x80"));
    EXPECT_FALSE(valid_utf8("\xc3"));              // cut off
    EXPECT_FALSE(valid_utf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(valid_utf8("\xed\xa0\x80"));      // surrogate
    EXPECT_FALSE(valid_utf8("\xf4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(valid_utf8("\x82"));
}

}  // namespace
}  // namespace cemenu
