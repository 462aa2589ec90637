/*
 * Runs a table of command lines through parse_command_line to see which are understood and what
 * action and document they give, then checks for some of the same lines whether
 * command_uses_terminal would hand over the terminal.
 */
#include "command/command_line.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

TEST(CommandLine, UnderstandsTheTwoFormsAndNothingElse) {
    using A = ParsedCommand::Action;
    struct Case {
        const char* line;
        bool understood;
        A action;
        const char* document;
    };
    // The verb and PRN match in either case, while the document keeps the case it was typed in and
    // loses the blanks around it: "browse  4562.DOC " gives "4562.DOC". Names with a slash, and
    // "..", are refused.
    const Case cases[] = {
        {"BROWSE SCHED_A.DOC", true, A::kBrowse, "SCHED_A.DOC"},
        {"browse  4562.DOC ", true, A::kBrowse, "4562.DOC"},
        {"TYPE TESTS.DOC >PRN", true, A::kPrint, "TESTS.DOC"},
        {"type tests.doc >prn", true, A::kPrint, "tests.doc"},
        {"TYPE TESTS.DOC", false, A::kPrint, ""},
        {"TYPE TESTS.DOC >LPT1", false, A::kPrint, ""},
        {"BROWSE", false, A::kBrowse, ""},
        {"BROWSE A.DOC B.DOC", false, A::kBrowse, ""},
        {"BROWSE ../secret", false, A::kBrowse, ""},
        {"BROWSE /etc/passwd", false, A::kBrowse, ""},
        {"BROWSE ..", false, A::kBrowse, ""},
        {"DEL TESTS.DOC", false, A::kBrowse, ""},
        {"", false, A::kBrowse, ""},
    };
    for (const Case& k : cases) {
        const auto parsed = parse_command_line(k.line);
        ASSERT_EQ(parsed.has_value(), k.understood) << k.line;
        // Rows that are not understood stop here, as there is no parsed command to read; their
        // action and document are only fillers.
        if (!parsed) continue;
        EXPECT_EQ(parsed->action, k.action) << k.line;
        EXPECT_EQ(parsed->document, k.document) << k.line;
    }
}

// Only the printer runs while cemenu keeps the terminal; a line not
// understood is lent the terminal as a viewer would be.
TEST(CommandLine, OnlyThePrinterLeavesTheTerminalToCemenu) {
    EXPECT_FALSE(command_uses_terminal("TYPE TESTS.DOC >PRN"));
    EXPECT_FALSE(command_uses_terminal("type tests.doc >prn"));
    EXPECT_TRUE(command_uses_terminal("BROWSE NEWFED.DOC"));
    EXPECT_TRUE(command_uses_terminal("TYPE TESTS.DOC"));
    EXPECT_TRUE(command_uses_terminal("DEL TESTS.DOC"));
}

}  // namespace
}  // namespace cemenu
