/*
 * Drives the real program in a pseudo-terminal into trouble (signals, a hang-up, floods of keys,
 * broken input, a terminal nobody reads, absurd window sizes, stray child processes) and checks
 * how it ends and what state it leaves the terminal in. Tests send keys and then wait for a state
 * of the screen, since a key sent too soon would reach the wrong screen. Where old output could
 * satisfy a wait, the output size is noted first and only what follows it counts. The course
 * folder is declared before the terminal, so it outlives the program running in it. Exit statuses
 * go through exit_code, which keeps a program's own exit with 128 plus a signal apart from a death
 * by that signal, reported as 1000 plus it.
 */
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "e2e.h"
#include "harness/process_state.h"
#include "harness/storms.h"

namespace cemenu::e2e {
namespace {

using harness::gone;

// For SIGTERM the program has to catch the signal and exit by itself with 128 + 15 = 143. Had it
// simply died of the signal, exit_code would give 1015 and the check would fail.
TEST(Faults, SignalsFromOutsideEndCleanlyWith128PlusTheSignal) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        for (const char* state : {"title", "picking", "confirming"}) {
            CourseFolder course;
            auto t = std::make_unique<pty::PtyTerminal>(cemenu_options(course.path()));
            const struct termios before = t->initial_modes();
            ASSERT_TRUE(t->wait_until([&] { return title_shown(*t); }));
            // The comparison needs std::string on one side, as two char pointers would compare
            // addresses. "confirming" goes through this block and the next one, "picking" through
            // this one only.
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
        // The lower bounds show that the delay is really waited for: with ESCDELAY=250, a menu
        // that is back before 240 ms means the setting was ignored.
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
        // The clock starts before Esc is sent, so sending and polling can only lengthen the
        // measured time. That keeps the lower bound strict and is why the upper one is generous.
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
    // Checked first, so that a program still running is reported as such and not as a wrong exit
    // code.
    ASSERT_NE(status, -1) << "still running after the hang-up";
    EXPECT_EQ(exit_code(status), 128 + SIGHUP);
}

TEST(Faults, AFloodOfKeysBeepsOnceAReadAndLosesNothing) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    const long before = harness::resident_kb(t->pid());
    // A letter right after a flood is still seen, and the flood waits in
    // the terminal, not in cemenu.
    t->send(pty::unwanted_keys(5000) + "c");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "C"); })) << t->screen_text();
    // The confirmation of C comes after the whole flood has been read, so memory is measured with
    // all 5000 keys behind it. The limit is 1 MB of growth.
    EXPECT_LT(harness::resident_kb(t->pid()) - before, 1024) << "memory grew during the flood";
    t->send(kEsc);
    ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
    // A paste of a megabyte of refused keys: cemenu reads at most 4096
    // bytes at a time, a terminal hands them over in far fewer pieces than
    // keys, and each read beeps at most once.
    t->settle(100);
    // Counted after the settle, so that late beeps from the first flood are not charged to the
    // paste.
    const int bells = t->bells();
    const std::string flood = pty::unwanted_keys(630000);
    ASSERT_GE(flood.size(), 1000000u);
    t->send(flood + "d");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "D"); }, 60000)) << t->screen_text();
    t->settle(100);
    EXPECT_GE(t->bells() - bells, 1);
    // The limit allows one beep per 256 bytes: 1000000 bytes may beep 3906 times at most, while a
    // beep for each key would make 630000.
    EXPECT_LE(t->bells() - bells, static_cast<int>(flood.size() / 256)) << "beeps for one paste";
}

TEST(Faults, ASequenceCutInTwoByASlowLinkIsStillOneKey) {
    CourseFolder course;
    // The point is the cut, not the delay: a long one keeps a slow test
    // machine from cutting the sequence for real.
    pty::Options o = cemenu_options(course.path());
    o.env["ESCDELAY"] = "1000";
    auto t = start_at_menu(o);
    // These are Up, Down as sent in application mode, and F5, without their leading Esc. The menu
    // refuses each with a single beep, so any other count means the sequence fell apart.
    for (const std::string rest : {"[A", "OB", "[15~"}) {
        const int bells = t->bells();
        t->send("\x1b");
        // Sends Esc on its own and leaves a short gap, far below the 1000 ms escape delay, before
        // the rest follows.
        t->pump(5);
        t->send(rest);
        ASSERT_TRUE(t->wait_until([&] { return t->bells() == bells + 1; })) << rest;
        // The wait above ends at the first beep; this pause lets a wrong second one arrive before
        // the exact count is checked.
        t->settle(80);
        EXPECT_EQ(t->bells(), bells + 1) << rest;
        EXPECT_TRUE(menu_waiting(*t)) << rest;  // not Esc, and no letter picked
        EXPECT_EQ(t->text_at(20, 57, 1), " ") << rest;
    }
}

TEST(Faults, BytesThatAreNotValidInTheLocaleAreOneUnwantedKeyEach) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    // Each is one refused key (one beep), and the letter after it is still
    // a letter of its own.
    for (const std::string bad : {"\xff", "\xfe", "\xc3", "\x80", "\xe2\x82"}) {
        // In UTF-8, ff and fe occur nowhere, c3 lacks its second byte, 80 is a continuation
        // without a start, and e2 82 lacks its third byte. After c3 the decoder must give up on
        // the one byte without swallowing the "c" that follows, and e2 82 must beep once, not
        // twice.
        const int bells = t->bells();
        t->send(bad + "c");
        ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "C"); })) << t->screen_text();
        t->settle(80);
        EXPECT_EQ(t->bells(), bells + 1) << testing::PrintToString(bad);
        t->send(kEsc);
        ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
    }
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
        // Unlike SIGTERM and its kind, these signals must still be the cause of death once the
        // terminal is restored, so that the parent sees the real reason. An ordinary exit with 128
        // plus the signal fails here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(pty::same_modes(before, t->modes())) << "signal " << sig;
        EXPECT_FALSE(t->alternate_screen()) << "signal " << sig;
        EXPECT_TRUE(t->cursor_visible()) << "signal " << sig;
    }
}

// Whether `pid` has ended within `ms`, found without reaping it and
// without reading the terminal.
bool ends_within(pid_t pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        // With WNOHANG, waitid also returns 0 when the child is still running. The pid field then
        // stays 0, so it is the comparison with pid that tells an ended child from a running one.
        siginfo_t info{};
        // WNOWAIT leaves the status in place for the wait_exit that the caller makes afterwards.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            return true;
        }
        usleep(10 * 1000);
    }
    return false;
}

// Call it after wait_exit, when the program can no longer change the modes, the screen or the
// cursor.
bool put_back_as_found(const pty::PtyTerminal& t) {
    return pty::same_modes(t.initial_modes(), t.modes()) && !t.alternate_screen() &&
           t.cursor_visible();
}

TEST(Faults, ALongColourResetDoesNotPushTheScreenAndCursorOutOfTheCrashReset) {
    CourseFolder course;
    // xterm-256color with an sgr0 of 200 resets, 600 bytes.
    std::string sgr0;
    // tic turns \E into the single Esc byte, so each round adds four characters to the source but
    // three bytes to the compiled entry.
    for (int i = 0; i < 200; ++i) sgr0 += "\\E[m";
    const std::string source = course.path() + "/long-sgr0.src";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // tic reads it.
    std::ofstream(source) << "xterm-long-sgr0|xterm with a long sgr0,\n\tsgr0=" << sgr0
                          << ",\n\tuse=xterm-256color,\n";
    const std::string terminfo = course.path() + "/terminfo";
    ASSERT_EQ(std::system(("tic -x -o " + terminfo + " " + source).c_str()), 0);
    pty::Options o = cemenu_options(course.path());
    // Makes curses look in the test's own folder for the entry, so nothing is installed for the
    // user or the system.
    o.env["TERMINFO"] = terminfo;
    o.env["TERM"] = "xterm-long-sgr0";
    auto t = start_at_menu(o);
    t->send("d");  // confirming: the cursor is hidden
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "D") && !t->cursor_visible(); }));
    kill(t->pid(), SIGUSR1);
    const int status = t->wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_TRUE(put_back_as_found(*t))
        << "alternate screen " << t->alternate_screen() << ", cursor " << t->cursor_visible();
}

TEST(Faults, AnEndingSignalEndsCemenuWhileTheTerminalTakesNoOutput) {
    // A stalled SSH client or a frozen pane: nothing reads the terminal.
    for (int sig : {SIGTERM, SIGHUP}) {
        CourseFolder course;
        auto t = start_at_menu(cemenu_options(course.path()));
        // Each resize repaints the whole window, until the terminal's buffer is full.
        for (int i = 0; i < 400; ++i) {
            // Nothing between here and ends_within reads the terminal, so the repaints pile up
            // until cemenu can write no more.
            kill(t->pid(), SIGWINCH);
            usleep(1000);
        }
        usleep(200 * 1000);
        kill(t->pid(), sig);
        // Reading the terminal here would drain the buffer and free a stuck write, which would
        // hide the very fault being tested.
        EXPECT_TRUE(ends_within(t->pid(), 10000)) << "signal " << sig << " left pending";
        // If cemenu has ended, it is an unreaped child and this changes nothing. If it is stuck,
        // this lets wait_exit return, and the status becomes 1009 instead of, say, 143.
        kill(t->pid(), SIGKILL);
        EXPECT_EQ(exit_code(t->wait_exit()), 128 + sig) << "signal " << sig;
    }
}

TEST(Faults, AViewerKilledAfterTheGraceLeavesTheTerminalAsFound) {
    CourseFolder course;
    auto t = start_at_menu(with_mode(course, "stubborn-raw"));
    const std::size_t mark = t->output_size();
    t->send("d\r");
    // Called only to wait until the viewer has started; the pid is not needed.
    standin_pid(course, *t);
    // Waits until the cursor has been hidden in the new output and the alternate screen is on, so
    // the signal arrives while there is something to put back.
    ASSERT_TRUE(t->wait_until([&] {
        return t->output().find("\x1b[?25l", mark) != std::string::npos && t->alternate_screen();
    })) << "the viewer did not take the terminal";
    kill(t->pid(), SIGTERM);
    // This wait has to cover the viewer's grace period as well as cemenu's own exit.
    EXPECT_EQ(exit_code(t->wait_exit(8000)), 128 + SIGTERM);
    EXPECT_TRUE(put_back_as_found(*t)) << "alternate screen " << t->alternate_screen();
}

TEST(Faults, OnATerminalThatIsNotItsControllingTerminalTheQuitStillPutsItBack) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    // setsid runs cemenu in a new session, which starts without a controlling terminal. With -w it
    // waits and passes on cemenu's exit status; otherwise the 0 below could be that of setsid
    // alone.
    o.argv = {"/usr/bin/setsid", "-w", CEMENU_BINARY};
    auto t = start_at_menu(o);
    t->send("q\r");
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
    EXPECT_TRUE(put_back_as_found(*t)) << "alternate screen " << t->alternate_screen();
}

TEST(Faults, AWindowOfAnySizeCostsWhatTheScreenCosts) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    const long before = harness::resident_kb(t->pid());
    // 65535 is the largest value a window size field can hold. Even 10000 by 10000 is 100 million
    // cells, so a buffer sized by the window would far exceed the 8 MB allowed below.
    for (unsigned short size : {10000, 65535}) {
        ASSERT_TRUE(pty::claim_window_size(t->pid(), size, size));
        const std::size_t mark = t->output_size();
        // The first size opens the confirmation and the second leaves it, so the loop ends back at
        // the menu.
        t->send(size == 10000 ? "d" : kEsc);
        // Any new output will do, because the emulator's own screen does not have the claimed size
        // and its cells cannot be judged yet.
        ASSERT_TRUE(t->wait_until([&] { return t->output_size() > mark; })) << size;
        t->settle(200);
        ASSERT_FALSE(t->exited()) << size;
        EXPECT_LT(harness::resident_kb(t->pid()) - before, 8 * 1024) << size;
    }
    // Back to a window the emulator shows: every cell is right.
    ASSERT_TRUE(pty::claim_window_size(t->pid(), 25, 80));
    t->send("d");
    ASSERT_TRUE(t->wait_until([&] { return confirming(*t, "D"); })) << t->screen_text();
    t->send(kEsc);
    ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); }));
    t->send("q\r");
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
}

TEST(Faults, WhatThePrinterCommandLeavesBehindEndsWithIt) {
    // One that ends when told, one that has to be killed.
    for (const char* mode : {"leftover", "leftover-stubborn"}) {
        CourseFolder course;
        auto t = start_at_menu(with_mode(course, mode));
        const std::size_t mark = t->output_size();
        t->send("j\r");
        ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << mode;
        const pid_t leftover =
            static_cast<pid_t>(std::atoi(course.read("standin.leftover").c_str()));
        // A missing or empty file gives 0, and kill with pid 0 would signal the test's own process
        // group, so the test stops here.
        ASSERT_GT(leftover, 0) << mode;
        EXPECT_TRUE(t->wait_until([&] { return gone(leftover); }, 3000)) << mode;
        t->settle(300);
        EXPECT_EQ(t->screen_text().find("LEFTOVER"), std::string::npos) << mode;
        // Matters only if the check above failed: the process must not outlive the test.
        kill(leftover, SIGKILL);
        t->send("q\r");
        EXPECT_EQ(exit_code(t->wait_exit()), 0) << mode;
    }
}

TEST(Faults, AStopSentWithKillHandsTheTerminalBackAsCtrlZDoes) {
    for (int sig : {SIGTTIN, SIGTTOU}) {
        CourseFolder course;
        auto shell = start_under_a_shell(course);
        pty::PtyTerminal& t = *shell;
        // The terminal's own process is bash here, so cemenu has to be looked up as its child.
        const pid_t cemenu = harness::child_of(t.pid());
        ASSERT_GT(cemenu, 0);
        const std::size_t before = t.output_size();
        kill(cemenu, sig);
        // One new prompt since the signal means that bash has noticed the stop and taken the
        // terminal back.
        ASSERT_TRUE(t.wait_until([&] { return prompts(t, before) == 1; }))
            << "signal " << sig << "\n"
            << t.screen_text();
        EXPECT_FALSE(t.alternate_screen()) << "signal " << sig;
        EXPECT_TRUE(t.cursor_visible()) << "signal " << sig;
        const std::size_t mark = t.output_size();
        t.send("fg\r");
        ASSERT_TRUE(t.wait_until([&] { return main_screen_back(t, mark); })) << t.screen_text();
        t.send("q\r");
        // Until cemenu has gone it may still be reading the terminal, and could take the letters
        // of "exit" as keys.
        ASSERT_TRUE(t.wait_until([&] { return gone(cemenu); }));
        t.send("exit\r");
        // A plain exit in bash returns the status of the last command, so 0 here also says that
        // cemenu ended with 0 after fg.
        EXPECT_EQ(exit_code(t.wait_exit()), 0);
    }
}

// Blocking the stop signals must not let cemenu take the shell's terminal
// from the background: it waits, stopped, until fg.
TEST(Faults, StartedInTheBackgroundCemenuWaitsForFg) {
    CourseFolder course;
    pty::Options o = with_mode(course, "");
    // The shell is set up by hand because start_under_a_shell runs cemenu in the foreground.
    // --noediting keeps readline from switching the terminal modes around each prompt, which would
    // disturb the comparison below.
    o.argv = {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"};
    o.env["PS1"] = "shell$ ";
    pty::PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return prompts(t) == 1; })) << t.screen_text();
    const struct termios shell_modes = t.modes();
    t.send(std::string(CEMENU_BINARY) + " &\r");
    pid_t cemenu = 0;
    ASSERT_TRUE(t.wait_until([&] {
        // Stored outside the lambda because later steps need the pid. The child may not exist at
        // the first polls, so its state, T for stopped, is read only once there is a pid.
        cemenu = harness::child_of(t.pid());
        return cemenu > 0 && harness::process_state(cemenu) == 'T';
    })) << t.screen_text();
    EXPECT_TRUE(pty::same_modes(shell_modes, t.modes()));
    EXPECT_FALSE(t.alternate_screen());
    t.send("fg\r");
    ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] { return menu_waiting(t); }));
    t.send("q\r");
    ASSERT_TRUE(t.wait_until([&] { return gone(cemenu); }));
    t.send("exit\r");
    EXPECT_EQ(exit_code(t.wait_exit()), 0);
}

TEST(Faults, AProgramInTheCourseFolderNeverRunsThroughARelativePathEntry) {
    // An empty PATH entry means the current directory, just as "." does, and "bin" is looked up
    // below it. The loop that follows puts a program called less in both places, so each of the
    // three entries has one to find.
    for (const char* before : {"", ".", "bin"}) {
        CourseFolder course;
        std::filesystem::create_directory(course.path() + "/bin");
        for (const char* folder : {"", "/bin"}) {
            const std::string less = course.path() + folder + "/less";
            // The mark is written to an absolute path, so it turns up in the course folder
            // whatever directory the script runs in.
            std::ofstream(less) << "#!/bin/sh\necho ran >" << course.path() << "/course-less\n";
            std::filesystem::permissions(less, std::filesystem::perms::owner_all);
        }
        pty::Options o = cemenu_options(course.path());
        o.env["PATH"] = std::string(before) + ":" + CEMENU_STANDINS + ":/usr/bin:/bin";
        auto t = start_at_menu(o);
        const std::size_t mark = t->output_size();
        t->send("a\r");
        ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); })) << before;
        EXPECT_EQ(course.read("course-less"), "") << "PATH=" << o.env["PATH"];
        EXPECT_NE(course.read("standin.args"), "") << "PATH=" << o.env["PATH"];
        t->send("q\r");
        EXPECT_EQ(exit_code(t->wait_exit()), 0);
    }
}

// Zombies included: /proc lists every child until it is reaped.
std::vector<pid_t> zombie_children(pid_t pid) {
    std::vector<pid_t> zombies;
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    // The file holds the pids separated by spaces, so reading numbers until the stream fails
    // visits them all.
    for (pid_t child; children >> child;) {
        if (harness::process_state(child) == 'Z') zombies.push_back(child);
    }
    return zombies;
}

TEST(Faults, NoZombieStaysWhileADocumentIsOpen) {
    CourseFolder course;
    auto t = start_at_menu(with_mode(course, "wait"));
    t->send("a\r");
    const pid_t viewer = standin_pid(course, *t);
    // The feeder has sent the document: the viewer's stand-in has read it all.
    t->settle(500);
    EXPECT_EQ(zombie_children(t->pid()), std::vector<pid_t>{});
    // The viewer must still be running, or the empty list above would say nothing about an open
    // document.
    EXPECT_FALSE(gone(viewer));
    // A viewer that dies of a signal makes cemenu show a message, which the key sent below
    // dismisses.
    kill(viewer, SIGKILL);
    ASSERT_TRUE(
        t->wait_until([&] { return t->row_text(2).find("Cannot show") != std::string::npos; }));
    t->send("x");
    ASSERT_TRUE(t->wait_until([&] { return menu_waiting(*t); }));
    t->send("q\r");
    EXPECT_EQ(exit_code(t->wait_exit()), 0);
}

}  // namespace
}  // namespace cemenu::e2e
