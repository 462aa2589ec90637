/*
 * Starts real children through start_child and start_helper and checks what is reported about
 * their start and their end. The start_child cases mostly go through start_report, which turns a
 * failed start, a failed exec or a wait status into one line of text, so that each outcome
 * compares as a string. Ignored and blocked signals are set up inside testing::in_child, and the
 * process that has to be killed is forked by its test, so the runner itself goes on.
 */
#include "posix/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "harness/scratch_folder.h"
#include "posix/child_wait.h"
#include "posix/in_child.h"

namespace cemenu {
namespace {

std::string start_report(const std::vector<std::string>& argv, const ChildIo& io = {}) {
    StartError error;
    const pid_t pid = start_child(argv, io, error);
    // A pid that is not negative means the child exists and has to be waited for; error is read
    // only when the start failed.
    if (pid >= 0) return "started, " + describe_status(wait_for_child(pid).status);
    return std::string(error.by_exec ? "refused by exec: " : "not made: ") +
           std::strerror(error.error);
}

TEST(StartChild, SaysWhetherTheProgramOrTheProcessFailed) {
    const harness::ScratchFolder scratch("cemenu-posix");
    const std::string& dir = scratch.path();
    const std::string not_a_program = dir + "/less";
    std::ofstream(not_a_program) << "not a program\n";
    // The mode lets exec try the file, and its content is no known format, so exec fails with
    // ENOEXEC rather than EACCES.
    chmod(not_a_program.c_str(), 0755);

    EXPECT_EQ(start_report({"/bin/sh", "-c", "exit 3"}), "started, status 3");
    EXPECT_EQ(start_report({dir + "/missing"}), "refused by exec: No such file or directory");
    EXPECT_EQ(start_report({not_a_program}), "refused by exec: Exec format error");
    // No descriptor 987 is expected to be open here, so the start fails before exec is reached and
    // by_exec stays false.
    EXPECT_EQ(start_report({"/bin/true"}, ChildIo{987, -1}), "not made: Bad file descriptor");
}

TEST(StartChild, TheChildStartsWithDefaultSignalsAndAnEmptyMask) {
    // cemenu ignores some signals and blocks others while a child runs.
    const std::string report = testing::in_child([] {
        // Ignored signals and the blocked mask both pass through fork and exec. If start_child did
        // not reset them, the shells would survive their own kill and reach exit 0.
        signal(SIGINT, SIG_IGN);
        signal(SIGPIPE, SIG_IGN);
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
        return start_report({"/bin/sh", "-c", "kill -INT $$; exit 0"}) + "; " +
               start_report({"/bin/sh", "-c", "kill -PIPE $$; exit 0"}) + "; " +
               start_report({"/bin/sh", "-c", "kill -TERM $$; exit 0"});
    });
    EXPECT_EQ(report,
              "started, signal 2 (Interrupt); started, signal 13 (Broken pipe); "
              "started, signal 15 (Terminated)");
}

// Signal 0 only asks whether the pid exists, and a zombie still does, so the state in /proc is
// read as well. The name in parentheses may itself hold a ')', hence the search from the end: in
// "123 (sleep) Z" the last ')' is at 10 and the state at 12.
bool gone(pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(StartChild, TheChildEndsWhenCemenuIsKilled) {
#ifndef __linux__
    GTEST_SKIP() << "needs the parent-death signal";
#endif
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t cemenu = fork();
    if (cemenu == 0) {
        close(fds[0]);
        StartError error;
        const pid_t viewer = start_child({"/bin/sleep", "30"}, {}, error);
        testing::write_all(fds[1], std::to_string(viewer) + "\n");
        for (;;) pause();
    }
    // With this end left open, the read below would never see the end of the pipe if the forked
    // process died before writing.
    close(fds[1]);
    char text[32] = {};
    const ssize_t n = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    ASSERT_GT(n, 0);
    const pid_t viewer = static_cast<pid_t>(std::atoi(text));
    // A failed start writes a negative pid, which must not reach the kill calls below: kill(-1,
    // ...) signals every process it may.
    ASSERT_GT(viewer, 0) << text;
    kill(cemenu, SIGKILL);
    waitpid(cemenu, nullptr, 0);
    // Five seconds is well short of the viewer's 30 second sleep, so a viewer that merely finished
    // cannot pass for one that was ended.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!gone(viewer) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone(viewer)) << "the viewer outlived cemenu";
    kill(viewer, SIGKILL);
}

// Whatever the helper's body throws ends the helper: it never unwinds into
// the caller's code, where it would run on as a second cemenu.
TEST(StartHelper, WhatTheBodyThrowsEndsTheHelperWithStatus127) {
    const pid_t parent = getpid();
    // Kind 0 throws something that is no std::exception, kind 1 throws one that is, and kind 2
    // returns 5 to show that a normal result becomes the exit status.
    for (int kind = 0; kind < 3; ++kind) {
        const pid_t helper = start_helper(
            [kind]() -> int {
                if (kind == 0) throw 42;
                if (kind == 1) throw std::runtime_error("no");
                return 5;
            },
            {});
        if (getpid() != parent) _exit(99);  // came back into the test: the fault
        ASSERT_GT(helper, 0);
        int status = 0;
        ASSERT_EQ(waitpid(helper, &status, 0), helper);
        ASSERT_TRUE(WIFEXITED(status)) << kind;
        EXPECT_EQ(WEXITSTATUS(status), kind == 2 ? 5 : 127) << kind;
    }
}

}  // namespace
}  // namespace cemenu
