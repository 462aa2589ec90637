#include "command/document_audit.h"

#include <gtest/gtest.h>

#include <string>

namespace cemenu {
namespace {

std::string lines(int n, const std::string& line) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line + "\r\n";
    return out;
}

// A UTF-8 document with one stray byte far down is read as code page 437
// from its first line: the place of that byte is what the publisher needs.
TEST(AuditDocument, TheStrayByteOfAUtf8DocumentIsFound) {
    struct Case {
        const char* what;
        std::string bytes;
        DocumentEncoding encoding;
        std::size_t line, column;
        unsigned byte;
    };
    const Case cases[] = {
        {"UTF-8 throughout", lines(300, "§ 179 ½") + "Café\r\n", DocumentEncoding::kUtf8, 0, 0, 0},
        {"a stray byte at line 301", lines(300, "§ 179 ½") + "Caf\xe9 au lait\r\n",
         DocumentEncoding::kCp437, 301, 4, 0xE9},
        {"DOS text: no UTF-8 before its first high byte", "\xc9\xcd\xbb\r\n\xba Caf\x82\r\n",
         DocumentEncoding::kCp437, 0, 0, 0},
        {"after a Ctrl-Z nothing counts", "½ ok\r\n\x1a\xe9\xe9", DocumentEncoding::kUtf8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const DocumentAudit audit = audit_document(c.bytes);
        EXPECT_EQ(audit.encoding, c.encoding) << c.what;
        EXPECT_EQ(audit.stray.line, c.line) << c.what;
        EXPECT_EQ(audit.stray.column, c.column) << c.what;
        EXPECT_EQ(audit.stray_byte, c.byte) << c.what;
    }
}

// Widths in cells as the viewer shows them: a tab to the next stop of
// eight, a box glyph one cell, CR LF none.
TEST(AuditDocument, LinesWiderThanTheScreenAreCountedAndTheFirstNamed) {
    const std::string wide(81, 'x');
    std::string doc = lines(2, "short") + wide + "\r\n" + std::string(80, '=') + "\r\n" +
                      "\t\t\t\t\t\t\t\t" + "y\r\n" +                          // 64 + 1
                      std::string(79, '-') + "\xe2\x95\x90\xe2\x95\x90\r\n";  // 81 cells
    for (int i = 0; i < 6; ++i) doc += wide + "\r\n";
    const DocumentAudit audit = audit_document(doc);
    EXPECT_EQ(audit.wide_count, 8u);
    EXPECT_EQ(audit.wide_lines, (std::vector<std::size_t>{3, 6, 7, 8, 9}));
    EXPECT_EQ(audit.widest, 81u);
}

// Thirty form feeds on one line are thirty page breaks on one line.
TEST(AuditDocument, ALineOfManyPageBreaksIsListedOnce) {
    const DocumentAudit audit = audit_document("a\r\n" + std::string(30, '\x0c') + "\r\n\x0c\r\n");
    EXPECT_EQ(audit.page_break_count, 31u);
    EXPECT_EQ(audit.page_breaks, (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(audit.page_break_lines, 2u);
}

TEST(AuditDocument, PageBreaksAndWhatALocaleWithoutUtf8ShowsAsQuestionMarks) {
    const std::string doc =
        "Fees: \xc2\xa3 5, \xc2\xa5 7\r\n"  // £ ¥
        "\x0c"                              // a page break on line 2
        "Stra\xc3\x9f"
        "e, caf\xc3\xa9\r\n"            // ß, and é that is shown as e
        "\xe2\x95\x94\xe2\x95\x90\r\n"  // box glyphs: shown as + =
        "\x0c\r\nmore \xc2\xa3\r\n";    // £ again: counted once
    const DocumentAudit audit = audit_document(doc);
    EXPECT_EQ(audit.page_break_count, 2u);
    EXPECT_EQ(audit.page_breaks, (std::vector<std::size_t>{2, 4}));
    EXPECT_EQ(audit.page_break_lines, 2u);
    ASSERT_EQ(audit.unshown_count, 3u);
    EXPECT_EQ(audit.unshown[0].character, U'£');
    EXPECT_EQ(audit.unshown[0].line, 1u);
    EXPECT_EQ(audit.unshown[1].character, U'¥');
    EXPECT_EQ(audit.unshown[2].character, U'ß');
    EXPECT_EQ(audit.unshown[2].line, 2u);
}

}  // namespace
}  // namespace cemenu
