#include "posix/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "posix/signal_actions.h"

namespace cemenu {
namespace {

// What a child that could not start tells its parent, through a pipe that
// closes itself on exec.
struct SetupReport {
    int error;
    int by_exec;
};

[[noreturn]] void child_setup_failed(int report_fd, bool by_exec) {
    const SetupReport report{errno, by_exec ? 1 : 0};
    ssize_t ignored = write(report_fd, &report, sizeof report);
    (void)ignored;
    _exit(127);
}

// In a child: only async-signal-safe calls. Every signal back to its
// default: an ignored one would pass through exec, and a handler of
// cemenu's must not run in a child that does not exec.
void reset_signals() {
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) set_action(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void close_files(unsigned first, unsigned last) {
    if (close_range(first, last, 0) == 0) return;
    const long open_max = sysconf(_SC_OPEN_MAX);
    const unsigned end = open_max > 0 && open_max < 65536 ? static_cast<unsigned>(open_max) : 65536;
    for (unsigned fd = first; fd <= last && fd < end; ++fd) close(static_cast<int>(fd));
}

void close_all_but(std::initializer_list<int> keep) {
    std::vector<int> kept(keep);
    std::sort(kept.begin(), kept.end());
    unsigned first = 3;
    for (int fd : kept) {
        if (fd < 3) continue;
        if (static_cast<unsigned>(fd) > first) close_files(first, static_cast<unsigned>(fd) - 1);
        first = std::max(first, static_cast<unsigned>(fd) + 1);
    }
    close_files(first, ~0U);
}

}  // namespace

pid_t start_helper(const std::function<int()>& body, std::initializer_list<int> keep) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    reset_signals();
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) set_action(sig, SIG_IGN);
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != parent) _exit(0);  // cemenu ended before that was set
    close_all_but(keep);
    int status = 127;
    try {
        status = body();
    } catch (...) {
        // A second cemenu must never run on from here.
    }
    _exit(status);
}

pid_t start_child(const std::vector<std::string>& argv, const ChildIo& io, StartError& error) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    if (io.environment != nullptr) {
        for (const std::string& e : *io.environment) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
    }

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = {errno, false};
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = {errno, false};
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        reset_signals();
        if (io.own_group && setpgid(0, 0) != 0) child_setup_failed(report[1], false);
#ifdef __linux__
        // The child ends with cemenu, however cemenu ends, SIGKILL too: a
        // viewer left running would take the keys typed at the shell.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) child_setup_failed(report[1], false);
        // cemenu may have ended before that was set.
        if (getppid() != parent) _exit(127);
#else
        (void)parent;
#endif
        if (io.stdin_fd >= 0 && dup2(io.stdin_fd, STDIN_FILENO) < 0) {
            child_setup_failed(report[1], false);
        }
        if (io.output_fd >= 0) {
            if (dup2(io.output_fd, STDOUT_FILENO) < 0 || dup2(io.output_fd, STDERR_FILENO) < 0) {
                child_setup_failed(report[1], false);
            }
        }
        execve(args[0], args.data(), io.environment != nullptr ? env.data() : environ);
        child_setup_failed(report[1], true);
    }
    close(report[1]);
    SetupReport child_report{};
    ssize_t n;
    do {
        n = read(report[0], &child_report, sizeof child_report);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof child_report)) {
        wait_pid(pid, nullptr);
        error = {child_report.error, child_report.by_exec != 0};
        return -1;
    }
    return pid;
}

void end_child(pid_t child) {
    if (child <= 0) return;
    kill(child, SIGKILL);
    wait_pid(child, nullptr);
}

pid_t wait_pid(pid_t pid, int* status, int options) {
    pid_t r;
    while ((r = waitpid(pid, status, options)) < 0 && errno == EINTR) {
    }
    return r;
}

void signal_child(pid_t child, int sig) {
    if (child <= 0) return;
    if (getpgid(child) == child && kill(-child, sig) == 0) return;
    kill(child, sig);
}

void end_group(pid_t group, std::chrono::milliseconds grace) {
    if (group <= 0 || group == getpgrp()) return;
    if (kill(-group, SIGTERM) != 0) return;  // nothing is left
    kill(-group, SIGCONT);                   // a stopped one sees it
    const auto deadline = std::chrono::steady_clock::now() + grace;
    constexpr struct timespec kStep { 0, 10 * 1000 * 1000 };
    while (std::chrono::steady_clock::now() < deadline) {
        if (kill(-group, 0) != 0) return;
        nanosleep(&kStep, nullptr);
    }
    kill(-group, SIGKILL);
}

std::string describe_status(int status) {
    if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")";
    }
    return "an unknown way";
}

}  // namespace cemenu
