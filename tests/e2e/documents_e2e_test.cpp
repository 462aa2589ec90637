// Documents in the real viewer, /usr/bin/less, with the settings users
// really have: what the terminal shows is read back cell by cell.
#include <locale.h>

#include <fstream>

#include "e2e.h"

namespace cemenu::e2e {
namespace {

// Entry A's document: boxes, an accent, a code page 437 symbol, escape
// codes (window title, clipboard, clear screen, colour), a page break and
// left-over disk after the Ctrl-Z; once in code page 437 and once in
// UTF-8. It fits on one screen.
const std::string kTail =
    "IRC \x15"
    "179\r\n"
    "\x1b]0;PWNED\x07\x1b]52;c;SGVsbG8=\x07\x1b[2J\x1b[31mRED\r\n"
    "\f\r\n"
    "last line\r\n"
    "\x1a\x1a GARBAGE AFTER EOF\r\n";
const std::string kDosDocument =
    "\xc9\xcd\xcd\xbb\r\n"
    "\xba caf\x82 \xba\r\n"
    "\xc8\xcd\xcd\xbc\r\n" +
    kTail;
const std::string kUtf8Document = "╔══╗\r\n║ café ║\r\n╚══╝\r\n" + kTail;

// Where the reader is: the top line, and how far through the document the
// screen goes, known at once for a document that fits on one screen.
const std::string kPrompt = "INSTRUCT.DOC - line 1 (100%) - q returns to the menu";

// The document's rows as a UTF-8 terminal shows them, and in a locale
// whose character set is ASCII.
// The page break is a rule, never "^L".
const std::string kRule = [] {
    std::string rule;
    for (int i = 0; i < 79; ++i) rule += "─";
    return rule;
}();
const std::vector<std::string> kUtf8Rows = {
    "╔══╗", "║ café ║",  "╚══╝", "IRC §179", "←]0;PWNED•←]52;c;SGVsbG8=•←[2J←[31mRED",
    kRule,  "last line",
};
const std::vector<std::string> kAsciiRows = {
    "+==+",
    "| cafe |",
    "+==+",
    "IRC ?179",
    "<]0;PWNED?<]52;c;SGVsbG8=?<[2J<[31mRED",
    std::string(79, '-'),
    "last line",
};

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool locale_installed(const char* name) {
    const locale_t l = newlocale(LC_ALL_MASK, name, nullptr);
    if (l == nullptr) return false;
    freelocale(l);
    return true;
}

class RealViewer : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/less", X_OK) != 0) GTEST_SKIP() << "less is not installed";
        write_document(kDosDocument);
    }
    void write_document(const std::string& bytes) {
        std::ofstream(course_.path() + "/INSTRUCT.DOC", std::ios::binary) << bytes;
    }
    // cemenu at its menu with the real less, the environment changed by `env`.
    std::unique_ptr<pty::PtyTerminal> start(const std::map<std::string, std::string>& env) {
        pty::Options options = cemenu_options(course_.path(), false);
        options.env["HOME"] = course_.path();
        for (const auto& [key, value] : env) options.env[key] = value;
        return start_at_menu(options);
    }
    // Picks entry A and waits for the viewer's prompt.
    bool open_viewer(pty::PtyTerminal& t) {
        t.send("a\r");
        return t.wait_until([&] { return t.row_text(25).find(kPrompt) == 0; });
    }
    static std::vector<std::string> document_rows(const pty::PtyTerminal& t) {
        std::vector<std::string> rows;
        for (int row = 1; row <= 7; ++row) rows.push_back(trimmed(t.row_text(row)));
        return rows;
    }
    CourseFolder course_;
};

// Whatever the user's settings for less, the viewer stays until q, with
// cemenu's prompt, the document cemenu gave it (no command's output in its
// place), its escape codes as pictures, in the locale's character set.
TEST_F(RealViewer, ShowsCemenusDocumentWhateverTheUsersSettings) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const std::string& document;
        const std::vector<std::string>& rows;
        const char* lesskey = "";  // the user's ~/.lesskey
    };
    const std::string& dos = kDosDocument;
    const std::string& utf8 = kUtf8Document;
    const Case cases[] = {
        {"no settings", {}, dos, kUtf8Rows},
        {"LESS=-FRX", {{"LESS", "-FRX"}}, utf8, kUtf8Rows},
        {"LESS=-E", {{"LESS", "-E"}}, dos, kUtf8Rows},
        {"LESS=-M", {{"LESS", "-M"}}, utf8, kUtf8Rows},
        {"LESS=-r", {{"LESS", "-r"}}, utf8, kUtf8Rows},
        {"LESSOPEN", {{"LESSOPEN", "||-echo REPLACED %s"}}, dos, kUtf8Rows},
        {"LESSCHARSET=latin1", {{"LESSCHARSET", "latin1"}}, utf8, kUtf8Rows},
        {"LESSSECURE=0", {{"LESSSECURE", "0"}}, dos, kUtf8Rows},
        {"a key file setting LESS", {}, utf8, kUtf8Rows, "#env\nLESS = -FEM\n"},
        {"LANG=C", {{"LANG", "C"}}, dos, kAsciiRows},
        {"LANG unset", {{"LANG", ""}}, utf8, kAsciiRows},
        {"LANG=C with LESSCHARSET=utf-8",
         {{"LANG", "C"}, {"LESSCHARSET", "utf-8"}},
         dos,
         kAsciiRows},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write_document(k.document);
        std::ofstream(course_.path() + "/.lesskey") << k.lesskey;
        auto t = start(k.env);
        if (!open_viewer(*t)) {
            ADD_FAILURE() << "no viewer:\n" << t->screen_text();
            continue;
        }
        t->settle(300);  // a viewer told to quit at the end has done so by now
        EXPECT_EQ(trimmed(t->row_text(25)), kPrompt);
        EXPECT_EQ(document_rows(*t), k.rows) << t->screen_text();
        EXPECT_EQ(t->screen_text().find("GARBAGE"), std::string::npos);
        EXPECT_EQ(t->screen_text().find("REPLACED"), std::string::npos);
        EXPECT_EQ(t->output().find("\x1b]0;PWNED"), std::string::npos);
        EXPECT_EQ(t->output().find("\x1b]52;"), std::string::npos);
        // The end of the document (G), and on past it (space): still there.
        t->send("G ");
        t->settle(200);
        EXPECT_EQ(trimmed(t->row_text(25)), kPrompt);
        const std::size_t mark = t->output_size();
        t->send("q");
        EXPECT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
    }
}

TEST_F(RealViewer, ALocaleThatIsNotInstalledGetsAscii) {
    const char* missing = "de_DE.UTF-8";
    if (locale_installed(missing)) GTEST_SKIP() << missing << " is installed here";
    auto t = start({{"LANG", missing}});
    ASSERT_TRUE(open_viewer(*t)) << t->screen_text();
    t->settle(100);
    EXPECT_EQ(document_rows(*t), kAsciiRows) << t->screen_text();
}

// A TERM that terminfo does not know (a student's ssh from kitty or foot)
// makes less a dumb terminal: a warning to press Return, then no paging
// keys. The viewer gets a type it knows, and Page Down and the arrows work.
TEST_F(RealViewer, UnderAnUnknownTermTheViewerStillPages) {
    std::string document;
    for (int line = 1; line <= 100; ++line) document += "line " + std::to_string(line) + "\r\n";
    write_document(document);
    auto t = start({{"TERM", "foot-extra-nonexistent"}});
    t->send("a\r");
    const auto prompt_at = [&](const std::string& where) {
        return t->wait_until([&] { return t->row_text(25).find("INSTRUCT.DOC - " + where) == 0; });
    };
    ASSERT_TRUE(prompt_at("line 1 ")) << t->screen_text();
    EXPECT_EQ(t->screen_text().find("not fully functional"), std::string::npos);
    t->send("\x1b[6~");  // Page Down
    EXPECT_TRUE(prompt_at("line 25 ")) << t->screen_text();
    t->send("\x1bOB");  // cursor down, in the keypad mode less asked for
    EXPECT_TRUE(prompt_at("line 26 ")) << t->screen_text();
    const std::size_t mark = t->output_size();
    t->send("q");
    EXPECT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
}

// Where the entry has no alternate screen (vt100, whose clear asks for a
// 50 ms delay the viewer would honour; vt220; the Linux console) the
// viewer is handed a clean screen with the cursor at the top: the
// document from row 1, no cell of the menu left, in the terminal's own
// colours.
TEST_F(RealViewer, WithoutAnAlternateScreenTheViewerStartsOnACleanScreen) {
    std::string document;
    for (int line = 1; line <= 100; ++line) document += "line " + std::to_string(line) + "\r\n";
    write_document(document);
    for (const char* term : {"vt100", "vt220", "linux"}) {
        SCOPED_TRACE(term);
        auto t = start({{"TERM", term}});
        t->send("a\r");
        ASSERT_TRUE(t->wait_until([&] {
            return t->row_text(25).find("INSTRUCT.DOC - line 1 ") == 0;
        })) << t->screen_text();
        t->settle(100);
        for (int row = 1; row <= 24; ++row) {
            EXPECT_EQ(trimmed(t->row_text(row)), "line " + std::to_string(row));
            for (int col = 1; col <= 80; ++col) {
                const pty::CellView c = t->cell(row, col);
                ASSERT_TRUE(c.background == -1 && !c.reverse) << row << "," << col << "\n"
                                                              << t->screen_text();
            }
        }
        const std::size_t mark = t->output_size();
        t->send("q");
        EXPECT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
    }
}

// Secure mode: no shell, no pipe, no other file, no editor, no saving.
TEST_F(RealViewer, OffersNoWayOut) {
    struct Case {
        const char* keys;
        const char* answer;
    };
    const std::string saved = course_.path() + "/saved";
    const Case cases[] = {
        {"!", "Command not available"},
        {"|", "Command not available"},
        {":e", "Command not available"},
        {"v", "Command not available"},
        {"s", "log file:"},
    };
    auto t = start({});
    ASSERT_TRUE(open_viewer(*t)) << t->screen_text();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        t->send(k.keys);
        EXPECT_TRUE(t->wait_until([&] { return t->row_text(25).find(k.answer) == 0; }))
            << t->row_text(25);
        if (std::string(k.keys) == "s") {
            t->send(saved + "\r");
            EXPECT_TRUE(t->wait_until([&] {
                return t->row_text(25).find("log file support is not available") == 0;
            })) << t->row_text(25);
        }
        t->send("\r");
        EXPECT_TRUE(t->wait_until([&] { return trimmed(t->row_text(25)) == kPrompt; }))
            << t->row_text(25);
    }
    EXPECT_NE(access(saved.c_str(), F_OK), 0) << "the document was saved";
    const std::size_t mark = t->output_size();
    t->send("q");
    EXPECT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << t->screen_text();
}

}  // namespace
}  // namespace cemenu::e2e
