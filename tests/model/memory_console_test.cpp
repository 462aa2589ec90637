/*
 * Checks how MemoryConsole hands out scripted keys and what it records of beeps, commands and the
 * program's end. Polling drains the script in the order pushed, while waiting leaves the next key
 * in place for the poll that follows.
 */
#include "model/memory_console.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

TEST(MemoryConsole, PollWithNothingWaitingReturnsEmptyAtOnce) {
    MemoryConsole c;
    EXPECT_EQ(c.POLLKEY(), "");
    c.push_keys({"a", "", "\r"});
    EXPECT_EQ(c.POLLKEY(), "a");
    // This is the pushed empty entry, not a used-up script: the "\r" still comes after it.
    EXPECT_EQ(c.POLLKEY(), "");
    EXPECT_EQ(c.POLLKEY(), "\r");
    EXPECT_EQ(c.POLLKEY(), "");
}

TEST(MemoryConsole, WaitingWithTheScriptUsedUpFailsInsteadOfHanging) {
    MemoryConsole c;
    c.push_key("x");
    EXPECT_NO_THROW(c.AWAITKEY());
    EXPECT_EQ(c.POLLKEY(), "x");
    EXPECT_THROW(c.AWAITKEY(), KeyScriptExhausted);
}

TEST(MemoryConsole, PollingForeverWithoutWaitingFails) {
    MemoryConsole c;
    // The loop has no exit of its own, so only the exception can end this test.
    EXPECT_THROW(
        {
            for (;;) c.POLLKEY();
        },
        KeyScriptExhausted);
}

TEST(MemoryConsole, RecordsBeepsCommandsAndTheEnd) {
    MemoryConsole c;
    c.SOUNDBEEP();
    c.SOUNDBEEP();
    EXPECT_EQ(c.RUNCOMMAND("BROWSE X.DOC"), "");
    EXPECT_EQ(c.beeps(), 2);
    EXPECT_EQ(c.commands(), std::vector<std::string>{"BROWSE X.DOC"});
    EXPECT_FALSE(c.ended());
    EXPECT_THROW(c.ENDPROGRAM(), ProgramExit);
    EXPECT_TRUE(c.ended());
}

}  // namespace
}  // namespace cemenu
