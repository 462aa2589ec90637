#include "command/document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace cemenu {
namespace {

class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/cemenu-test-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
    }

private:
    std::string path_;
};

TEST(FindDocument, ExactNameFirstThenIgnoringCaseFirstInByteOrder) {
    TempFolder dir;
    dir.write("sched_a.doc", "lower");
    dir.write("Sched_A.doc", "mixed");
    dir.write("TESTS.DOC", "exact");
    dir.write("tests.doc", "other");
    mkdir((dir.path() + "/NEWFED.DOC").c_str(), 0755);  // a folder is no document

    EXPECT_EQ(find_document(dir.path(), "TESTS.DOC"), dir.path() + "/TESTS.DOC");
    EXPECT_EQ(find_document(dir.path(), "tests.doc"), dir.path() + "/tests.doc");
    EXPECT_EQ(find_document(dir.path(), "SCHED_A.DOC"), dir.path() + "/Sched_A.doc");
    EXPECT_EQ(find_document(dir.path(), "SCHED_B.DOC"), std::nullopt);
    EXPECT_EQ(find_document(dir.path(), "NEWFED.DOC"), std::nullopt);
    EXPECT_EQ(find_document(dir.path() + "/missing", "TESTS.DOC"), std::nullopt);
}

TEST(DecodeDocument, DosTextBecomesUtf8WithUnixLineEnds) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"plain ASCII", "Schedule A\r\nline two\r\n", "Schedule A\nline two\n"},
        {"box glyphs", "\xc9\xcd\xbb\r\n\xba \xba\r\n\xc8\xcd\xbc", "╔═╗\n║ ║\n╚═╝"},
        {"accents and symbols", "caf\x82 \x9c\x9d \xe1 \xf8 \xab", "café £¥ ß ° ½"},
        {"final Ctrl-Z dropped", "end\r\n\x1a", "end\n"},
        {"Ctrl-Z inside kept as its glyph",
         "a\x1a"
         "b\x82",
         "a→bé"},
        {"tabs and form feeds stay", "a\tb\fc", "a\tb\fc"},
        {"a lone CR stays", "a\rb", "a\rb"},
        {"valid UTF-8 passes as it is", "caf\xc3\xa9 \xe2\x95\x94\r\n", "café ╔\n"},
        {"escape codes cannot reach the terminal", "\x1b[2J\x82", "←[2Jé"},
        {"empty", "", ""},
    };
    for (const Case& k : cases) EXPECT_EQ(decode_document(k.bytes), k.text) << k.what;
}

TEST(DecodeDocument, EveryCode437ByteDecodesToOneCharacter) {
    std::string all;
    for (int b = 0x80; b < 0x100; ++b) all += static_cast<char>(b);
    const std::string text = decode_document(all);
    EXPECT_TRUE(valid_utf8(text));
    std::size_t characters = 0;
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
