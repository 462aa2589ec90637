/*
 * Starts a child with its output on a pipe and follows it in two phases against one steady-clock
 * deadline: it drains the pipe until end of file, then polls for the child's exit. Passing the
 * deadline in either phase, or a ppoll that fails for good, leads to the kill at the bottom.
 * Failures before the child runs return early with start_error set.
 */
#include "posix/bounded_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "posix/pipe.h"
#include "posix/process.h"
#include "posix/signal_actions.h"

namespace cemenu {
namespace {

constexpr std::size_t kOutputLimit = 64 * 1024;

// Reaps `child` if it has ended; true once it has.
bool reaped(pid_t child, int& status) {
    const pid_t done = wait_pid(child, &status, WNOHANG);
    // A failed wait counts as ended too, or the loop would go on asking until the deadline.
    return done == child || done < 0;
}

}  // namespace

BoundedRun run_bounded(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment,
                       std::chrono::milliseconds limit) {
    BoundedRun run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Pipe output;
    if (!output.ok()) {
        run.start_error = output.error();
        return run;
    }
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0) {
        run.start_error = errno;
        return run;
    }
    StartError error;
    const pid_t child =
        start_child(argv, ChildIo{nothing, output.write_end(), &environment}, error);
    close(nothing);
    // The parent's own write end has to go, or the read below would never see end of file.
    output.close_write();
    if (child < 0) {
        run.start_error = error.error;
        return run;
    }

    // Its output until it closes it; then its end, each before the deadline.
    bool open_output = true;
    while (true) {
        if (!open_output && reaped(child, run.status)) return run;
        const timespec left = time_left(deadline);
        if (left.tv_sec == 0 && left.tv_nsec == 0) break;
        if (!open_output) {
            // With the pipe finished there is nothing to poll, so the exit is checked every 10 ms.
            const timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
            continue;
        }
        pollfd reader{output.read_end(), POLLIN, 0};
        const int ready = ppoll(&reader, 1, &left, nullptr);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(output.read_end(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            open_output = false;
            continue;
        }
        // Past the limit bytes are still read but dropped, so the child does not block on a full
        // pipe.
        if (run.output.size() < kOutputLimit) {
            run.output.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                            kOutputLimit - run.output.size()));
        }
    }
    run.timed_out = true;
    kill(child, SIGKILL);
    wait_pid(child, &run.status);
    return run;
}

}  // namespace cemenu
