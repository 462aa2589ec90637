#include "posix/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "posix/signals.h"

namespace cemenu {
namespace {

// How long a child that was told to end gets before it is killed.
constexpr int kGraceSeconds = 3;

[[noreturn]] void child_setup_failed(int report_fd) {
    const int error = errno;
    ssize_t ignored = write(report_fd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// In the child, before exec: only async-signal-safe calls.
void reset_signals() {
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCHLD, SIGPIPE, SIGTTIN,
                    SIGTTOU}) {
        signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Sets the dispositions a waiting parent needs, and puts them back.
class WaitingSignals {
public:
    WaitingSignals() {
        ignore(SIGINT, old_int_);
        ignore(SIGQUIT, old_quit_);
        // A stopped child is handled by stopping ourselves (see below);
        // curses' own Ctrl-Z handler would redraw over the child.
        ignore(SIGTSTP, old_tstp_);
        sigset_t chld;
        sigemptyset(&chld);
        sigaddset(&chld, SIGCHLD);
        sigprocmask(SIG_BLOCK, &chld, &old_mask_);
    }
    ~WaitingSignals() {
        // A blocked signal is kept pending even while ignored: drop the
        // Ctrl-C and Ctrl-\ meant for the child before our handlers return.
        sigset_t meant_for_child;
        sigemptyset(&meant_for_child);
        sigaddset(&meant_for_child, SIGINT);
        sigaddset(&meant_for_child, SIGQUIT);
        const struct timespec now { 0, 0 };
        while (sigtimedwait(&meant_for_child, nullptr, &now) > 0) {
        }
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGQUIT, &old_quit_, nullptr);
        sigaction(SIGTSTP, &old_tstp_, nullptr);
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    WaitingSignals(const WaitingSignals&) = delete;
    WaitingSignals& operator=(const WaitingSignals&) = delete;

private:
    static void ignore(int sig, struct sigaction& old) {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &old);
    }
    struct sigaction old_int_ {
    }, old_quit_{}, old_tstp_{};
    sigset_t old_mask_{};
};

}  // namespace

pid_t start_child(const std::vector<std::string>& argv, const ChildIo& io, std::string& error) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    if (io.environment != nullptr) {
        for (const std::string& e : *io.environment) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
    }

    // exec's errno comes back through a pipe that closes itself on exec.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        reset_signals();
        if (io.stdin_fd >= 0 && dup2(io.stdin_fd, STDIN_FILENO) < 0) child_setup_failed(report[1]);
        if (io.output_fd >= 0) {
            if (dup2(io.output_fd, STDOUT_FILENO) < 0 || dup2(io.output_fd, STDERR_FILENO) < 0) {
                child_setup_failed(report[1]);
            }
        }
        execve(args[0], args.data(), io.environment != nullptr ? env.data() : environ);
        child_setup_failed(report[1]);
    }
    close(report[1]);
    int child_errno = 0;
    ssize_t n;
    do {
        n = read(report[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        waitpid(pid, nullptr, 0);
        error = std::strerror(child_errno);
        return -1;
    }
    return pid;
}

ChildEnd wait_for_child(pid_t child) {
    WaitingSignals waiting;
    sigset_t wake = signals::ending_signals();
    sigaddset(&wake, SIGCHLD);
    sigdelset(&wake, SIGINT);
    sigdelset(&wake, SIGQUIT);
    int ending = 0;
    std::time_t told_at = 0;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(child, &status, WUNTRACED | WNOHANG);
        if (r == child) {
            if (WIFSTOPPED(status)) {
                // The viewer was suspended: suspend ourselves as well so the
                // shell sees the job stopped; once resumed, resume the child.
                kill(getpid(), SIGSTOP);
                kill(child, SIGCONT);
                continue;
            }
            return {status, ending};
        }
        if (r < 0 && errno != EINTR) {
            return {0, ending};  // not our child any more: nothing to wait for
        }
        siginfo_t info{};
        struct timespec grace {
            1, 0
        };
        const int sig = sigtimedwait(&wake, &info, ending != 0 ? &grace : nullptr);
        if (sig == SIGTERM || sig == SIGHUP) {
            if (ending == 0) {
                ending = sig;
                signals::note(sig);
                told_at = std::time(nullptr);
                kill(child, SIGTERM);
                kill(child, SIGCONT);
            }
        }
        if (ending != 0 && std::time(nullptr) - told_at >= kGraceSeconds) kill(child, SIGKILL);
    }
}

void end_child(pid_t child) {
    if (child <= 0) return;
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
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
