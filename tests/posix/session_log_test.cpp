/*
 * Hands SessionLog a sink that appends each priority and line to a vector, then compares that
 * vector with the lines expected. The priorities are those of syslog.h, but the lambda takes the
 * place of the system log. Order matters: whether started() has been called decides how a later
 * failure is worded.
 */
#include "posix/session_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <syslog.h>

#include <utility>
#include <vector>

namespace cemenu {
namespace {

using Logged = std::vector<std::pair<int, std::string>>;

TEST(SessionLog, OneLineForEachEventWithItsControlBytesVisible) {
    Logged logged;
    SessionLog log(
        [&](int priority, const std::string& line) { logged.emplace_back(priority, line); });
    EXPECT_FALSE(log.has_started());
    // Control bytes are expected in caret form, the byte plus 0x40: ESC (0x1b) shows as ^[ and BEL
    // (0x07) as ^G.
    log.started({"student", "/dev/pts/3", "xterm\x1b]0;x\x07", "terminfo entry, answered",
                 "C.UTF-8 from LANG=C.UTF-8, character set UTF-8", "/srv/course"});
    EXPECT_TRUE(log.has_started());
    log.print_sent("TESTS.DOC", "lab-42");
    log.print_sent("TESTS.DOC", "");
    log.setting_ignored("TMOUT=\"5m\x1b\" is not a whole number of seconds");
    log.ended(0);
    // A status of 128 plus a signal number is told as that signal, with a hang-up in words of its
    // own; a plain 1 stays an exit status.
    log.ended(128 + SIGHUP);
    log.ended(128 + SIGTERM);
    log.ended(1);
    log.ended_idle(900);
    const Logged expected = {
        {LOG_INFO,
         "session start: user student, terminal /dev/pts/3, TERM=xterm^[]0;x^G (terminfo entry, "
         "answered), locale C.UTF-8 from LANG=C.UTF-8, character set UTF-8, course /srv/course"},
        {LOG_INFO, "print sent: TESTS.DOC, request id lab-42"},
        {LOG_INFO, "print sent: TESTS.DOC, lp gave no request id"},
        {LOG_WARNING, "setting ignored: TMOUT=\"5m^[\" is not a whole number of seconds"},
        {LOG_INFO, "session end: quit from the menu"},
        {LOG_INFO, "session end: hang-up (the terminal went away)"},
        {LOG_INFO, "session end: signal SIGTERM"},
        {LOG_INFO, "session end: exit status 1"},
        {LOG_INFO, "session end: no key for 900 s (TMOUT)"},
    };
    EXPECT_EQ(logged, expected);
}

// A terminal refused before the session started is "not started"; an error
// later ends the session.
TEST(SessionLog, AFailureIsToldAsTheStartOrTheEnd) {
    Logged logged;
    SessionLog log(
        [&](int priority, const std::string& line) { logged.emplace_back(priority, line); });
    log.refused("cemenu: TERM is not set, so the terminal type is unknown");
    log.started({});
    log.refused("cemenu: out of memory");
    // An assertion, since the lines below index the vector. The start makes up the third entry,
    // logged[1], whose text is not compared here.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0], (std::pair<int, std::string>{
                             LOG_ERR,
                             "not started: cemenu: TERM is not set, so the terminal type "
                             "is unknown"}));
    EXPECT_EQ(logged[2],
              (std::pair<int, std::string>{LOG_ERR, "session end: cemenu: out of memory"}));
}

}  // namespace
}  // namespace cemenu
