/*
 * Forks children that run a test body and send its text back through a pipe, where end of file
 * tells the reader that the body is done. in_child is the outer layer and holds the overall time
 * limit; the placements run inside it because they call setsid and so change the process they are
 * in. as_job and in_orphaned_group fork again and return the inner report as their own text, which
 * in_child's child then writes to the outer pipe.
 */
#include "posix/in_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace cemenu::testing {
namespace {

// Runs `body` in a child that reports through a pipe; `setup` runs in the
// child first. Returns the child's pid; `report` is the pipe's read end.
pid_t spawn(const Body& body, int& report, const std::function<void()>& setup = {}) {
    int fds[2];
    // Close-on-exec keeps the write end out of programs the body starts; one that outlived the
    // body would otherwise hold off the end of file.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setup) setup();
        write_all(fds[1], body());
        // _exit skips the exit handlers and unflushed output copied from the parent, which belong
        // to the parent alone.
        _exit(0);
    }
    // While this copy stayed open, the parent would never see end of file on its own pipe.
    close(fds[1]);
    report = fds[0];
    return pid;
}

}  // namespace

void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string read_all(int fd, int timeout_ms, bool* finished) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string out;
    if (finished != nullptr) *finished = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return out;
        struct pollfd p {
            fd, POLLIN, 0
        };
        // A time-out or an interrupted poll goes back to the deadline check, so interruptions do
        // not lengthen the limit.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    if (finished != nullptr) *finished = true;
    return out;
}

std::string in_child(const Body& body, int timeout_ms) {
    int report = -1;
    const pid_t pid = spawn(body, report);
    bool finished = false;
    std::string text = read_all(report, timeout_ms, &finished);
    close(report);
    if (!finished) {
        kill(-pid, SIGKILL);  // its session or group, if it made one
        kill(pid, SIGKILL);
        text += "[timed out]";
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // After a time-out the signal would be the SIGKILL sent above, so the note is kept for a child
    // that closed its pipe in time.
    if (finished && WIFSIGNALED(status)) {
        text += "[ended by signal " + std::to_string(WTERMSIG(status)) + "]";
    }
    return text;
}

std::string as_session_leader(const Body& body) {
    setsid();
    return body();
}

std::string as_job(const Body& body) {
    setsid();
    int report = -1;
    const pid_t job = spawn(body, report, [] { setpgid(0, 0); });
    // Set from both sides because either process may run first: the group then exists before the
    // body starts and before killpg needs it.
    setpgid(job, job);
    std::string notes;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(job, &status, WUNTRACED);
        if (r < 0 && errno == EINTR) continue;
        if (r == job && WIFSTOPPED(status)) {
            notes += "stopped; the shell continued it; ";
            killpg(job, SIGCONT);
            continue;
        }
        break;
    }
    // The job has already ended here, so its report has to fit in the pipe's buffer; a longer one
    // would block the job while this process waits for it.
    std::string text = read_all(report, 1000);
    close(report);
    return notes + text;
}

std::string in_orphaned_group(const Body& body) {
    setsid();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "[no pipe]";
    const pid_t middle = fork();
    if (middle == 0) {
        const pid_t parent = getpid();
        const pid_t group = fork();
        if (group == 0) {
            setpgid(0, 0);
            // Once the parent has gone, no process in this session can
            // continue the group.
            while (getppid() == parent) usleep(1000);
            close(fds[0]);
            write_all(fds[1], body());
            _exit(0);
        }
        // Its first line: whom to end if it never finishes.
        write_all(fds[1], std::to_string(group) + "\n");
        // The group holds back its body until this process has gone, so the pid line is in the
        // pipe ahead of the report.
        _exit(0);
    }
    close(fds[1]);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    bool finished = false;
    // Shorter than in_child's default of 20000 ms, so that this limit runs out first: the group
    // has left the process group that in_child kills, and only the pid line read here leads to it.
    std::string text = read_all(fds[0], 15000, &finished);
    close(fds[0]);
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string::npos) return "[no group]" + text;
    if (!finished) {
        const pid_t group = static_cast<pid_t>(std::stol(text.substr(0, line_end)));
        kill(-group, SIGKILL);
        text += "[timed out]";
    }
    return text.substr(line_end + 1);
}

}  // namespace cemenu::testing
