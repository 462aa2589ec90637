// Terminfo strings cemenu fills in with numbers: one that asks for a text
// (%s, %l) would make the terminal library read a number as an address.
#include "terminal/capabilities.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <term.h>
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
    // The conversion that takes the value decides, not what comes before it: in %p1%{1}%+%s a sum
    // still ends as a text. %l takes a text's length, so it needs an address even though %d prints
    // the result. In "100%% sure" the %% is a literal percent sign, and the s after it is no
    // conversion. The colon in %:-3s keeps the minus from being read as subtraction.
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
    // The file is closed before tic runs, so that the whole source is on disk. TERMINFO then sends
    // the library's lookups to the compiled folder until the destructor unsets it, so an entry
    // must outlive the lookups made for it.
    explicit OwnEntry(const std::string& source) {
        const std::string file = folder_.path() + "/entry.src";
        FILE* f = std::fopen(file.c_str(), "w");
        std::fputs(source.c_str(), f);
        std::fclose(f);
        const std::string command = "tic -x -o " + folder_.path() + " " + file + " 2>/dev/null";
        ok_ = std::system(command.c_str()) == 0;
        setenv("TERMINFO", folder_.path().c_str(), 1);
    }
    ~OwnEntry() { unsetenv("TERMINFO"); }
    bool ok() const { return ok_; }

private:
    // Made before the constructor's body uses its path, and destroyed after the destructor's body
    // has unset TERMINFO.
    harness::ScratchFolder folder_{"cemenu-terminfo"};
    bool ok_ = false;
};

TEST(Capabilities, AnEntryThatAsksForTextWhereNumbersGoLeavesThoseCapabilitiesOut) {
    // cup, rep and setaf each hold a %s, rep beside a harmless %c; setab and hpa take numbers
    // only.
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
    // The entry says colors#8 and its setab is usable, yet losing setaf alone brings the count to
    // 0.
    EXPECT_EQ(caps->colours, 0) << "colours that cannot be set are none";
    EXPECT_EQ(caps->refused, (std::vector<std::string>{"cup", "rep", "setaf"}));
    // %i adds one to the parameter, so column 4 counted from 0 is sent as 5.
    EXPECT_EQ(format(caps->hpa, 4), "\x1b[5G");
}

// tigetstr gives null for a capability that is absent and -1 for a name that is no string
// capability; both become an empty string here. It reads the current terminal, so setupterm must
// have run.
std::string by_name(const char* name) {
    const char* s = tigetstr(name);
    return s != nullptr && s != reinterpret_cast<char*>(-1) ? s : "";
}

// Each capability is read by its place in the entry: the one ncurses finds
// by its name, for entries of every kind.
TEST(Capabilities, AreTheOnesTheEntryNamesSo) {
    for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "linux", "ansi",
                             "vt100", "rxvt-unicode", "Eterm", "dumb"}) {
        const auto caps = capabilities_of(term);
        ASSERT_TRUE(caps.has_value()) << term;
        // setupterm makes its entry the current one. The one before is kept so that each round can
        // free its own and put the old one back, leaving later tests the state they had.
        TERMINAL* const before = cur_term;
        int error = 0;
        ASSERT_EQ(setupterm(term, -1, &error), 0) << term;
        // tigetnum is negative where the entry gives no number, hence the floor of 0; without
        // setaf no colours are expected whatever the entry says.
        EXPECT_EQ(caps->colours, caps->setaf.empty() ? 0 : std::max(0, tigetnum("colors"))) << term;
        EXPECT_EQ(caps->bce, tigetflag("bce") > 0) << term;
        EXPECT_EQ(caps->am, tigetflag("am") > 0) << term;
        EXPECT_EQ(caps->xenl, tigetflag("xenl") > 0) << term;
        EXPECT_EQ(caps->xt, tigetflag("XT") > 0) << term;
        // Strings without parameters are expected with their padding (delays such as $<5>) taken
        // out.
        const std::pair<const std::string*, const char*> shown[] = {
            {&caps->clear_all, "clear"}, {&caps->el, "el"},       {&caps->cud1, "cud1"},
            {&caps->cuu1, "cuu1"},       {&caps->cub1, "cub1"},   {&caps->cuf1, "cuf1"},
            {&caps->bel, "bel"},         {&caps->civis, "civis"}, {&caps->cnorm, "cnorm"},
            {&caps->sgr0, "sgr0"},       {&caps->op, "op"},       {&caps->bold, "bold"},
            {&caps->rev, "rev"},         {&caps->smcup, "smcup"}, {&caps->rmcup, "rmcup"},
            {&caps->smkx, "smkx"},       {&caps->rmkx, "rmkx"},   {&caps->smacs, "smacs"},
            {&caps->rmacs, "rmacs"},     {&caps->acsc, "acsc"},   {&caps->enacs, "enacs"},
            {&caps->smam, "smam"}};
        for (const auto& [value, name] : shown) {
            EXPECT_EQ(*value, without_padding(by_name(name))) << term << " " << name;
        }
        // Where the entry names no cr, what caps->cr holds is left unchecked.
        if (!by_name("cr").empty()) {
            EXPECT_EQ(caps->cr, without_padding(by_name("cr"))) << term;
        }
        // Strings that take parameters are expected exactly as the entry has them, padding
        // included, so none of these entries may have one refused.
        const std::pair<const std::string*, const char*> kept[] = {
            {&caps->cup, "cup"},    {&caps->hpa, "hpa"}, {&caps->vpa, "vpa"},
            {&caps->cuf, "cuf"},    {&caps->cub, "cub"}, {&caps->cud, "cud"},
            {&caps->cuu, "cuu"},    {&caps->rep, "rep"}, {&caps->setaf, "setaf"},
            {&caps->setab, "setab"}};
        for (const auto& [value, name] : kept) {
            EXPECT_EQ(*value, by_name(name)) << term << " " << name;
        }
        del_curterm(cur_term);
        set_curterm(before);
    }
}

}  // namespace
}  // namespace cemenu
