#include "terminal/tty_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "terminal/tty_input.h"

namespace cemenu {
namespace {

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
