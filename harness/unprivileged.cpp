/*
 * Runs a piece of work without root's rights and brings its text back: a forked child switches
 * user, runs the body and writes the report into a pipe, which the parent drains before reaping
 * the child.
 */
#include "harness/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cemenu::harness {

std::string as_unprivileged(const std::function<std::string()>& body) {
    if (geteuid() != 0) return body();
    int fds[2];
    if (pipe(fds) != 0) return std::string("[pipe: ") + std::strerror(errno) + "]";
    const pid_t pid = fork();
    if (pid < 0) return std::string("[fork: ") + std::strerror(errno) + "]";
    if (pid == 0) {
        close(fds[0]);
        std::string report;
        // Groups and gid change first, while the process is still root: after setuid it would lack
        // the right to.
        if (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 ||
            setuid(kUnprivileged) != 0) {
            report =
                std::string("[cannot become an unprivileged user: ") + std::strerror(errno) + "]";
        } else {
            report = body();
        }
        std::string_view left = report;
        while (!left.empty()) {
            const ssize_t n = write(fds[1], left.data(), left.size());
            if (n <= 0) break;
            left.remove_prefix(static_cast<std::size_t>(n));
        }
        _exit(0);
    }
    // With its own copy of the write end open, the parent's read would never reach end of file.
    close(fds[1]);
    std::string report;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) report.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "[the child did not end well]";
    return report;
}

}  // namespace cemenu::harness
