// Terminfo strings cemenu fills in with numbers: one that asks for a text
// (%s, %l) would make the terminal library read a number as an address.
#include "terminal/capabilities.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "harness/scratch_folder.h"

namespace cemenu {
namespace {

TEST(Capabilities, AStringThatAsksForATextIsToldApartFromOneThatTakesNumbers) {
    struct Case {
        const char* capability;
        bool numbers_only;
    };
    // The refused strings hide the s behind flags, a width or a precision, or put it after
    // arithmetic. In "100%% sure" the %% is a literal percent sign, so the " s" after it must not
    // be read as a conversion with a space flag.
    const Case cases[] = {
        {"\\E[%i%p1%d;%p2%dH", true},
        {"%p1%c\\E[%p2%{1}%-%db", true},
        {"\\E[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m", true},
        {"100%% sure %p1%d", true},
        {"%p1%{1}%+%d", true},
        {"\\E[%i%p1%s;%p2%dH", false},
        {"%p1%l%d", false},
        {"%p1%:-3s", false},
        {"%p1%{1}%+%s", false},
        {"%p1%10.2s", false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(takes_numbers_only(k.capability), k.numbers_only) << k.capability;
    }
}

// A user's own entry, compiled with tic into a terminfo folder of its own.
class OwnEntry {
public:
    // Compiles the source and then points TERMINFO at the result, so an OwnEntry must exist before
    // capabilities_of is called and stay alive while the entry is looked up. ok() is false when
    // tic is absent or rejects the source.
    explicit OwnEntry(const std::string& source) {
        const std::string file = folder_.path() + "/entry.src";
        FILE* f = std::fopen(file.c_str(), "w");
        std::fputs(source.c_str(), f);
        std::fclose(f);
        const std::string command = "tic -x -o " + folder_.path() + " " + file + " 2>/dev/null";
        ok_ = std::system(command.c_str()) == 0;
        setenv("TERMINFO", folder_.path().c_str(), 1);
    }
    // This body runs before folder_ is destroyed, so TERMINFO never names a folder that is already
    // gone.
    ~OwnEntry() { unsetenv("TERMINFO"); }
    bool ok() const { return ok_; }

private:
    harness::ScratchFolder folder_{"cemenu-terminfo"};
    bool ok_ = false;
};

TEST(Capabilities, AnEntryThatAsksForTextWhereNumbersGoLeavesThoseCapabilitiesOut) {
    // One %s is enough to refuse a capability: cup and rep take a number or a character in their
    // other parameter. setab and hpa take numbers only.
    OwnEntry entry(
        "textual|asks for text,\n"
        "\tcolors#8, cup=\\E[%i%p1%s;%p2%dH, rep=%p1%c\\E[%p2%sb,\n"
        "\tsetaf=\\E[3%p1%sm, setab=\\E[4%p1%dm, hpa=\\E[%i%p1%dG,\n");
    ASSERT_TRUE(entry.ok());
    const auto caps = capabilities_of("textual");
    ASSERT_TRUE(caps.has_value());
    EXPECT_EQ(caps->cup, "");
    EXPECT_EQ(caps->rep, "");
    EXPECT_EQ(caps->setaf, "");
    EXPECT_EQ(caps->hpa, "\x1b[%i%p1%dG");
    // The entry claims 8 colours and its setab is usable, but without setaf the count drops to 0.
    EXPECT_EQ(caps->colours, 0) << "colours that cannot be set are none";
    EXPECT_EQ(caps->refused, (std::vector<std::string>{"cup", "rep", "setaf"}));
    // The %i adds one to the parameter, so column 4 counted from 0 is sent as 5.
    EXPECT_EQ(format(caps->hpa, 4), "\x1b[5G");
}

}  // namespace
}  // namespace cemenu
