// A program on a pseudo-terminal of 80x25, its terminal side relayed to
// standard input and output: what a web terminal's server does between its
// websocket and the program. When standard input ends (the page went away)
// the terminal is closed, so the program sees the hang-up a closed window
// gives. On standard error: "pid N" once it runs, "exit STATUS" (the wait
// status) once it has ended.
//
// Usage: pty_bridge PROGRAM [ARGUMENT...]
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// Writes all of `n` bytes; false when `fd` can take no more.
bool write_all(int fd, const char* bytes, ssize_t n) {
    while (n > 0) {
        const ssize_t written = write(fd, bytes, static_cast<size_t>(n));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        n -= written;
    }
    return true;
}

int wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pty_bridge PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    // The page's side may go at any moment; a write to it then is an
    // error to act on, not a signal that kills the bridge.
    std::signal(SIGPIPE, SIG_IGN);
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("pty_bridge: forkpty");
        return 1;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror("pty_bridge: exec");
        _exit(127);
    }
    std::fprintf(stderr, "pid %d\n", static_cast<int>(child));
    std::fflush(stderr);

    char buffer[16384];
    for (;;) {
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {master, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || !write_all(master, buffer, n)) break;
        }
        if (fds[1].revents != 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // EIO: every process on the terminal closed it
            if (!write_all(STDOUT_FILENO, buffer, n)) break;
        }
    }
    close(master);
    std::fprintf(stderr, "exit %d\n", wait_for(child));
    return 0;
}
