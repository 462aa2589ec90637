#include "terminal/tty_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "terminal/tty_input.h"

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
        sigprocmask(SIG_BLOCK, &alarm, &old);
        sigset_t waiting = old;
        sigdelset(&waiting, SIGALRM);
        g_alarm = 0;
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
    const std::string frame(100000, 'f');
    std::string got;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t n;
             got.size() < 1000000 && (n = read(pipe.read_end(), buffer, sizeof buffer)) > 0;) {
            got.append(buffer, static_cast<std::size_t>(n));
            if (got.find('f') != std::string::npos && got.size() - got.find('f') == frame.size()) {
                break;
            }
        }
    });
    EXPECT_EQ(write_all(pipe.write_end(), frame), Written::kAll);
    reader.join();
    EXPECT_EQ(got.substr(got.find('f')), frame);
}

// cemenu writes and reads the terminal through descriptions of its own,
// opened non-blocking: a terminal that takes nothing never holds a write,
// and a read never waits; the shell's description stays as it was.
TEST(OwnDescriptions, TheTerminalIsUsedThroughNonBlockingDescriptionsOfItsOwn) {
    int master = -1, slave = -1;
    struct termios raw {};
    cfmakeraw(&raw);
    ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    {
        TtyOutput output(slave);
        TtyInput input(slave);
        for (const int fd : {output.fd(), input.fd()}) {
            EXPECT_NE(fd, slave);
            EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        }
        EXPECT_TRUE(output.write_wait().nonblocking);
        EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
        // Read once the wait has seen input, and never more than is there.
        KeyReader reader(true, std::chrono::milliseconds(25));
        ASSERT_EQ(write(master, "ab", 2), 2);
        sigset_t mask;
        sigprocmask(SIG_SETMASK, nullptr, &mask);
        ASSERT_TRUE(input.wait(KeyReader::Clock::now() + std::chrono::seconds(5), mask));
        ASSERT_TRUE(input.read_into(reader));
        EXPECT_EQ(reader.take(KeyReader::Clock::now()), std::optional<std::string>("a"));
        EXPECT_EQ(reader.take(KeyReader::Clock::now()), std::optional<std::string>("b"));
        EXPECT_TRUE(input.read_into(reader));  // nothing seen: nothing read, no wait
    }
    close(master);
    close(slave);
    // Without a name there is none of its own: the one given is used, its
    // flags asked at each write.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        TtyOutput output(fds[1]);
        EXPECT_EQ(output.fd(), fds[1]);
        EXPECT_FALSE(output.write_wait().nonblocking);
    }
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace cemenu
