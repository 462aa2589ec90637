#include <signal.h>

#include "e2e.h"
#include "harness/process_state.h"
#include "harness/storms.h"

namespace cemenu::e2e {
namespace {

TEST(Faults, SignalsFromOutsideEndCleanlyWith128PlusTheSignal) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        for (const char* state : {"title", "picking", "confirming"}) {
            CourseFolder course;
            auto t = std::make_unique<pty::PtyTerminal>(cemenu_options(course.path()));
            const struct termios before = t->initial_modes();
            ASSERT_TRUE(t->wait_until([&] { return title_shown(*t); }));
            if (state != std::string("title")) {
                t->send(" ");
                ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); }));
            }
            if (state == std::string("confirming")) {
                t->send("d");
                ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "D"); }));
            }
            kill(t->pid(), sig);
            EXPECT_EQ(exit_code(t->wait_exit()), 128 + sig) << "signal " << sig << " at " << state;
            EXPECT_TRUE(pty::same_modes(before, t->modes())) << "signal " << sig;
            EXPECT_FALSE(t->alternate_screen()) << "signal " << sig;
            EXPECT_TRUE(t->cursor_visible()) << "signal " << sig;
        }
    }
}

TEST(Faults, ALoneEscIsKnownAfterTheEscapeDelay) {
    struct Case {
        const char* escdelay;
        double at_least_ms, below_ms;
    };
    // The upper bounds only tell the delay from curses' one second; the benchmark
    // measures it.
    for (const Case& k : {Case{"", 10, 500}, Case{"250", 240, 900}}) {
        CourseFolder course;
        pty::Options o = cemenu_options(course.path());
        o.env["ESCDELAY"] = k.escdelay;
        auto t = start_at_menu(o);
        t->send("b");
        ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "B"); }));
        const auto start = pty::PtyTerminal::Clock::now();
        t->send(kEsc);
        ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); }));
        const double ms =
            std::chrono::duration<double, std::milli>(pty::PtyTerminal::Clock::now() - start)
                .count();
        EXPECT_GE(ms, k.at_least_ms) << "ESCDELAY=" << k.escdelay;
        EXPECT_LT(ms, k.below_ms) << "ESCDELAY=" << k.escdelay;
    }
}

TEST(Faults, HangUpEndsTheProgram) {
    // How fast is the benchmark's to say ("hang-up to exit"); here: it ends.
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    t->hang_up();
    const int status = t->wait_exit(10000);
    ASSERT_NE(status, -1) << "still running after the hang-up";
    EXPECT_EQ(exit_code(status), 128 + SIGHUP);
}

TEST(Faults, AFloodOfKeysBeepsOncePerUnwantedKeyAndLosesNothing) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    const long before = harness::resident_kb(t->pid());
    constexpr int kKeys = 5000;
    t->send(pty::unwanted_keys(kKeys));
    ASSERT_TRUE(t->wait_until([&] { return t->bells() == kKeys; }, 20000))
        << t->bells() << " beeps for " << kKeys << " keys";
    t->settle(100);
    EXPECT_TRUE(menu_waiting(*t));
    EXPECT_EQ(t->text_at(20, 57, 1), " ");
    // A letter right after the flood is still seen.
    t->send("c");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "C"); }));
    EXPECT_LT(harness::resident_kb(t->pid()) - before, 1024) << "memory grew during the flood";
}

TEST(Faults, ASequenceCutInTwoByASlowLinkIsStillOneKey) {
    CourseFolder course;
    // The point is the cut, not the delay: a long one keeps a slow test
    // machine from cutting the sequence for real.
    pty::Options o = cemenu_options(course.path());
    o.env["ESCDELAY"] = "1000";
    auto t = start_at_menu(o);
    for (const std::string rest : {"[A", "OB", "[15~"}) {
        const int bells = t->bells();
        t->send("\x1b");
        t->pump(5);
        t->send(rest);
        ASSERT_TRUE(t->wait_until([&] { return t->bells() == bells + 1; })) << rest;
        t->settle(80);
        EXPECT_EQ(t->bells(), bells + 1) << rest;
        EXPECT_TRUE(menu_waiting(*t)) << rest;  // not Esc, and no letter picked
        EXPECT_EQ(t->text_at(20, 57, 1), " ") << rest;
    }
}

TEST(Faults, BytesThatAreNotValidInTheLocaleAreOneUnwantedKeyEach) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    t->send("\xff\xfe\xc3(\x80");
    ASSERT_TRUE(t->wait_until([&] { return t->bells() == 5; })) << t->bells();
    t->settle(80);
    EXPECT_EQ(t->bells(), 5);
    EXPECT_TRUE(menu_waiting(*t));
}

TEST(Faults, ACrashOrAnotherDeadlySignalRestoresTheTerminalBeforeDying) {
    // Other signals that end a program by default are treated the same.
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGUSR1, SIGALRM}) {
        CourseFolder course;
        auto t = std::make_unique<pty::PtyTerminal>(cemenu_options(course.path()));
        const struct termios before = t->initial_modes();
        ASSERT_TRUE(t->wait_until([&] { return title_shown(*t); }));
        kill(t->pid(), sig);
        const int status = t->wait_exit();
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(pty::same_modes(before, t->modes())) << "signal " << sig;
        EXPECT_FALSE(t->alternate_screen()) << "signal " << sig;
        EXPECT_TRUE(t->cursor_visible()) << "signal " << sig;
    }
}

}  // namespace
}  // namespace cemenu::e2e
