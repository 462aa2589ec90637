// A session nobody uses ends, as shells end one with TMOUT: wherever cemenu
// waits, and while a document or the printer runs.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e.h"
#include "harness/process_state.h"

namespace cemenu::e2e {
namespace {

using Clock = pty::PtyTerminal::Clock;
using harness::gone;

constexpr int kIdleStatus = 142;
// The terminal's last-input time moves in steps of 8 s: while another
// program reads the keys the end may come that much later.
constexpr int kStepMs = 8000;
// What a loaded machine may add.
constexpr int kSlackMs = 3000;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads what the program writes for `ms`, whatever it writes.
void keep_reading(pty::PtyTerminal& t, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until && !gone(t.pid())) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        t.pump(static_cast<int>(std::max<long long>(1, left.count())));
    }
}

std::string timers_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/timers");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The session ended for idleness, as on a hang-up: the status, the line,
// and the terminal as it was found.
void expect_idle_end(pty::PtyTerminal& t, int status, const std::string& where, int tmout = 1) {
    EXPECT_EQ(exit_code(status), kIdleStatus) << where;
    EXPECT_NE(t.output().find("cemenu: no key for " + std::to_string(tmout) +
                              " s (TMOUT): the session ended"),
              std::string::npos)
        << where;
    EXPECT_FALSE(t.alternate_screen()) << where;
    EXPECT_TRUE(t.cursor_visible()) << where;
    EXPECT_TRUE(pty::same_modes(t.modes(), t.initial_modes())) << where;
}

TEST(IdleEnd, NoKeyForTmoutSecondsEndsTheSessionWhereverItWaits) {
    struct Case {
        const char* where;
        const char* keys;  // after the title's key; empty: none
        const char* mode;  // the stand-in's
        bool lent;         // another program reads the keys meanwhile
    };
    const Case cases[] = {
        {"the title", nullptr, "", false},
        {"the menu", "", "", false},
        {"a pick waiting for Enter", "d", "", false},
        {"a document", "a\r", "wait", true},
        // cemenu keeps the terminal: keys typed meanwhile are dropped.
        {"the printer", "j\r", "hold", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        CourseFolder course;
        pty::Options o = with_mode(course, c.mode);
        o.env["TMOUT"] = "1";
        // Each time taken just before a key goes (or, with none, before
        // cemenu starts): cemenu reads it later.
        auto last_key = Clock::now();
        auto t = std::make_unique<pty::PtyTerminal>(o);
        ASSERT_TRUE(t->wait_until([&] { return title_shown(*t); })) << t->screen_text();
        pid_t standin = 0;
        if (c.keys != nullptr) {
            last_key = Clock::now();
            t->send(" ");
            ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
            if (*c.keys != '\0') {
                last_key = Clock::now();
                t->send(c.keys);
            }
            if (*c.mode != '\0') standin = standin_pid(course, *t);
        }
        const int status = t->wait_exit(1000 + (c.lent ? kStepMs : 0) + kSlackMs);
        const double after = seconds_since(last_key);
        ASSERT_NE(status, -1) << "still running " << seconds_since(last_key)
                              << " s after the last key";
        std::printf("TMOUT=1, %s: ended %.2f s after the last key\n", c.where, after);
        EXPECT_GE(after, 1.0);
        expect_idle_end(*t, status, c.where);
        if (standin > 0) {
            EXPECT_TRUE(gone(standin)) << "the program cemenu started outlived it";
            kill(standin, SIGKILL);
        }
    }
}

// Whoever started cemenu may have left SIGALRM blocked; the end still comes.
TEST(IdleEnd, AnAlarmBlockedByWhoeverStartedCemenuStillEndsTheSession) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.env["TMOUT"] = "1";
    sigset_t alarm, before;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm, &before);
    auto t = start_at_menu(o);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    const int status = t->wait_exit(1000 + kSlackMs);
    ASSERT_NE(status, -1) << "still running";
    expect_idle_end(*t, status, "the menu, SIGALRM blocked at start");
}

TEST(IdleEnd, KeysKeepTheMenuAlive) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.env["TMOUT"] = "2";
    auto t = start_at_menu(o);
    // Three times TMOUT, a key each 0.3 s: keys the menu refuses, a pick
    // taken back.
    const char* keys[] = {"x", "d", kEsc.c_str(), "7"};
    auto last_key = Clock::now();
    for (int i = 0; i < 20; ++i) {
        t->send(keys[i % 4]);
        last_key = Clock::now();
        keep_reading(*t, 300);
        ASSERT_FALSE(gone(t->pid())) << "ended after " << i + 1 << " keys";
    }
    const int status = t->wait_exit(2000 + kSlackMs);
    ASSERT_NE(status, -1);
    EXPECT_GE(seconds_since(last_key), 2.0);
    expect_idle_end(*t, status, "the menu", 2);
}

// The viewer reads the keys itself; the terminal's last-input time says
// that someone is there, for longer than one of its 8-second steps.
TEST(IdleEnd, KeysReadByTheViewerKeepTheSessionAlive) {
    if (access("/usr/bin/less", X_OK) != 0) GTEST_SKIP() << "less is not installed";
    CourseFolder course;
    pty::Options o = cemenu_options(course.path(), false);
    o.env["TMOUT"] = "1";
    o.env["LESS"] = "";
    auto t = start_at_menu(o);
    t->send("d\r");
    ASSERT_TRUE(t->wait_until([&] { return t->text_at(25, 1, 18) == "SCHED_A.DOC - line"; }))
        << t->screen_text();
    const std::vector<pid_t> children = harness::children_of(t->pid());
    const auto shown = Clock::now();
    auto last_key = shown;
    for (int i = 0; seconds_since(shown) < 10; ++i) {
        t->send(i % 2 == 0 ? "j" : "k");
        last_key = Clock::now();
        keep_reading(*t, 300);
        ASSERT_FALSE(gone(t->pid())) << "ended " << seconds_since(shown) << " s into the document";
    }
    const int status = t->wait_exit(1000 + kStepMs + kSlackMs);
    ASSERT_NE(status, -1);
    EXPECT_GE(seconds_since(last_key), 1.0);
    expect_idle_end(*t, status, "the real viewer");
    for (pid_t child : children) EXPECT_TRUE(gone(child)) << harness::name_of(child);
}

// Unset, empty, 0 or not a number: no end, and nothing set up for one. Set,
// one timer, which wakes nobody before it is due.
TEST(IdleEnd, WithoutATimeoutNoTimerRunsAndWithOneNothingWakesWhileIdle) {
    struct Case {
        const char* tmout;  // "": unset
        bool timer;
        bool not_a_number;
    };
    const Case cases[] = {{"", false, false},   {" ", false, false}, {"0", false, false},
                          {"abc", false, true}, {"5m", false, true}, {"900", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("TMOUT=\"") + c.tmout + "\"");
        CourseFolder course;
        pty::Options o = cemenu_options(course.path());
        o.env["TMOUT"] = c.tmout;
        auto t = start_at_menu(o);
        t->settle(100);
        const std::string timers = timers_of(t->pid());
        EXPECT_EQ(timers.find("signal: 14/") != std::string::npos, c.timer) << timers;
        const harness::ProcessCost before = harness::cost_of(t->pid());
        keep_reading(*t, 1200);
        const harness::ProcessCost after = harness::cost_of(t->pid());
        EXPECT_FALSE(gone(t->pid()));
        EXPECT_EQ(after.voluntary_switches, before.voluntary_switches) << "woke while idle";
        t->send("q\r");
        EXPECT_EQ(exit_code(t->wait_exit()), 0);
        // A value that is not a number of seconds is said to be one, at the
        // end, where the user sees it.
        const std::string told = std::string("cemenu: TMOUT=\"") + c.tmout +
                                 "\" is not a whole number of seconds: the session does not end "
                                 "when idle";
        EXPECT_EQ(t->output().find(told) != std::string::npos, c.not_a_number) << t->output();
    }
}

// Where no timer can be had (the signal queue's limit: a timer holds a
// place in it), the session cannot end when idle, and the user is told.
TEST(IdleEnd, NoTimerToBeHadIsSaid) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.env["TMOUT"] = "900";
    o.argv = {"/usr/bin/prlimit", "--sigpending=0", "--", CEMENU_BINARY};
    auto t = start_at_menu(o);
    EXPECT_EQ(timers_of(t->pid()).find("signal: 14/"), std::string::npos);
    t->send("q\r");
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
    EXPECT_NE(t->output().find("cemenu: TMOUT=900: no timer could be set (Resource temporarily "
                               "unavailable): the session does not end when idle"),
              std::string::npos)
        << t->output();
}

}  // namespace
}  // namespace cemenu::e2e
