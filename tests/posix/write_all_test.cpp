/*
 * Calls write_all on pipes that are full, drained by a thread or without a reader, and checks
 * which Written result comes back. FullPipe supplies a blocking descriptor on which a plain write
 * would hang, so a test that ends at all already shows something. The descriptor's flags are
 * checked too, because other holders of the same description share them.
 */
#include "posix/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace cemenu {
namespace {

volatile sig_atomic_t g_alarm = 0;
void on_alarm(int) {
    g_alarm = 1;
}

// A pipe stands in for a terminal nobody reads: filled up, it takes nothing.
class FullPipe {
public:
    FullPipe() {
        EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0);
        const int flags = fcntl(fds_[1], F_GETFL);
        // Non-blocking only while filling: the loop ends when write returns -1 on the full pipe,
        // where a blocking write would wait for ever.
        fcntl(fds_[1], F_SETFL, flags | O_NONBLOCK);
        const std::string chunk(4096, 'x');
        while (write(fds_[1], chunk.data(), chunk.size()) > 0) {
        }
        fcntl(fds_[1], F_SETFL, flags);
    }
    ~FullPipe() {
        close(fds_[0]);
        close(fds_[1]);
    }
    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }

private:
    int fds_[2];
};

TEST(WriteAll, ATerminalThatTakesNothingNeverHoldsTheWrite) {
    {
        FullPipe pipe;
        WriteWait wait;
        wait.patience = std::chrono::milliseconds(50);
        EXPECT_EQ(write_all(pipe.write_end(), "frame", wait), Written::kStalled);
        // The descriptor is as it was: blocking.
        EXPECT_EQ(fcntl(pipe.write_end(), F_GETFL) & O_NONBLOCK, 0);
    }
    {
        // An ending signal taken before the write.
        FullPipe pipe;
        WriteWait wait;
        wait.interrupted = [] { return true; };
        EXPECT_EQ(write_all(pipe.write_end(), "frame", wait), Written::kInterrupted);
    }
    {
        // One that comes while it waits: let in by the wait's mask only.
        FullPipe pipe;
        struct sigaction action {};
        action.sa_handler = on_alarm;
        sigaction(SIGALRM, &action, nullptr);
        sigset_t alarm, old;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        // Blocked before the timer is set, so an alarm that comes outside the wait stays pending
        // and is not taken too early. The wait's own mask is the old one less SIGALRM.
        sigprocmask(SIG_BLOCK, &alarm, &old);
        sigset_t waiting = old;
        sigdelset(&waiting, SIGALRM);
        g_alarm = 0;
        // The first pair is the interval: zero means the alarm comes once, after 100 ms.
        const struct itimerval in_100ms {
            {0, 0}, { 0, 100 * 1000 }
        };
        setitimer(ITIMER_REAL, &in_100ms, nullptr);
        WriteWait wait;
        wait.mask = &waiting;
        wait.interrupted = [] { return g_alarm != 0; };
        EXPECT_EQ(write_all(pipe.write_end(), "frame", wait), Written::kInterrupted);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        signal(SIGALRM, SIG_DFL);
    }
}

TEST(WriteAll, AllIsWrittenOnceTheTerminalReadsAgain) {
    FullPipe pipe;
    // Larger than a Linux pipe's usual 65536 bytes, so the frame cannot go out in one piece even
    // once the pipe is empty.
    const std::string frame(100000, 'f');
    std::string got;
    std::thread reader([&] {
        char buffer[65536];
        // The filler 'x' bytes come out first, so the frame is counted from the first 'f'. The
        // loop must stop at its 100000th byte: the write end stays open here, and another read
        // would block instead of seeing the end.
        for (ssize_t n;
             got.size() < 1000000 && (n = read(pipe.read_end(), buffer, sizeof buffer)) > 0;) {
            got.append(buffer, static_cast<std::size_t>(n));
            if (got.find('f') != std::string::npos && got.size() - got.find('f') == frame.size()) {
                break;
            }
        }
    });
    EXPECT_EQ(write_all(pipe.write_end(), frame), Written::kAll);
    // The thread appends to `got`, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ(got.substr(got.find('f')), frame);
}

// Known to be non-blocking, a description's flags are neither asked nor
// changed; a reader gone shows as EPIPE.
TEST(WriteAll, KnownFlagsAreLeftAloneAndAReaderGoneSaysSo) {
    {
        FullPipe pipe;
        fcntl(pipe.write_end(), F_SETFL, fcntl(pipe.write_end(), F_GETFL) | O_NONBLOCK);
        WriteWait wait;
        wait.nonblocking = true;
        wait.patience = std::chrono::milliseconds(20);
        EXPECT_EQ(write_all(pipe.write_end(), "frame", wait), Written::kStalled);
        EXPECT_NE(fcntl(pipe.write_end(), F_GETFL) & O_NONBLOCK, 0);
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    // By default SIGPIPE would end the test program at the write, before EPIPE could be reported.
    signal(SIGPIPE, SIG_IGN);
    int error = 0;
    EXPECT_EQ(write_all(fds[1], "page", {}, &error), Written::kGone);
    EXPECT_EQ(error, EPIPE);
    signal(SIGPIPE, SIG_DFL);
    close(fds[1]);
}

}  // namespace
}  // namespace cemenu
