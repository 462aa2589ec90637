#include "command/viewer_settings.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

// Whatever the user set for less, the viewer gets cemenu's settings; the
// rest of the environment passes.
TEST(ViewerEnvironment, NoneOfTheUsersLessSettingsRemain) {
    const std::vector<std::string> user = {
        "PATH=/usr/bin:/bin",
        "LESS=-FRX",
        "LESSOPEN=||-cat /etc/passwd %s",
        "LESSCLOSE=rm %s",
        "LESSCHARSET=latin1",
        "LESSCHARDEF=8bcccbcc18b95.33b.",
        "LESSSECURE=0",
        "LESSKEYIN=/home/u/.lesskey",
        "LESSKEY_SYSTEM=/etc/sysless",
        "LESSHISTFILE=/home/u/.lesshst",
        "LESSEDIT=vi %f",
        "LESSBINFMT=*n%c",
        "LESS_TERMCAP_md=\x1b[1;31m",
        "LESS_IS_MORE=1",
        "HOME=/home/u",
        "LANG=de_DE.UTF-8",
        "TERM=xterm-256color",
    };
    const std::vector<std::string> expected = {
        "PATH=/usr/bin:/bin",
        "HOME=/home/u",
        "LANG=de_DE.UTF-8",
        "TERM=xterm-256color",
        "LESSKEYIN=/dev/null",
        "LESSKEY=/dev/null",
        "LESSKEYIN_SYSTEM=/dev/null",
        "LESSKEY_SYSTEM=/dev/null",
        "LESSSECURE=1",
        "LESSHISTFILE=-",
        "LESSCHARSET=ascii",
    };
    EXPECT_EQ(viewer_environment(user, "ascii"), expected);
}

// A TERM given for the viewer takes the place of the user's, which is
// never passed twice; with none, the user's passes as it is.
TEST(ViewerEnvironment, AGivenTermReplacesTheUsersOne) {
    const std::vector<std::string> user = {"TERM=foot", "HOME=/home/u", "TERMINFO=/home/u/.ti"};
    const std::vector<std::string> expected = {
        "HOME=/home/u",
        "TERMINFO=/home/u/.ti",
        "TERM=xterm",
        "LESSKEYIN=/dev/null",
        "LESSKEY=/dev/null",
        "LESSKEYIN_SYSTEM=/dev/null",
        "LESSKEY_SYSTEM=/dev/null",
        "LESSSECURE=1",
        "LESSHISTFILE=-",
        "LESSCHARSET=utf-8",
    };
    EXPECT_EQ(viewer_environment(user, "utf-8", "xterm"), expected);
    EXPECT_EQ(viewer_environment({"TERM=foot"}, "utf-8").front(), "TERM=foot");
}

}  // namespace
}  // namespace cemenu
