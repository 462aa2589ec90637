#include "terminal/tty_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "terminal/own_description.h"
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

// The own description is of the very terminal given, found without its
// name; what is no terminal has none, a character device that is not one
// (/dev/null) included.
TEST(OwnDescriptions, AreOfTheSameTerminalAndOnlyOfATerminal) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    for (const int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
        const int own = open_own_description(slave, flags);
        ASSERT_GE(own, 0);
        EXPECT_NE(own, slave);
        EXPECT_TRUE(same_file(own, slave));
        EXPECT_EQ(fcntl(own, F_GETFL) & (O_ACCMODE | O_NONBLOCK), flags);
        EXPECT_NE(fcntl(own, F_GETFD) & FD_CLOEXEC, 0);
        close(own);
    }
    // Written through its own description, read at the far end.
    const int own = open_own_description(slave, O_WRONLY | O_NONBLOCK);
    ASSERT_EQ(write(own, "x", 1), 1);
    char got = 0;
    EXPECT_EQ(read(master, &got, 1), 1);
    EXPECT_EQ(got, 'x');
    close(own);
    close(master);
    close(slave);

    const int null = open("/dev/null", O_RDWR);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    for (const int fd : {null, fds[0], fds[1], -1}) {
        EXPECT_EQ(open_own_description(fd, O_RDONLY), -1) << fd;
    }
    close(null);
    close(fds[0]);
    close(fds[1]);
}

// The input shares the output's description of the same terminal, read
// and written through one open; given one of another terminal, it opens
// its own.
TEST(OwnDescriptions, TheInputSharesTheOutputsOnlyOnTheSameTerminal) {
    int master = -1, slave = -1, other_master = -1, other_slave = -1;
    struct termios raw {};
    cfmakeraw(&raw);
    ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    ASSERT_EQ(openpty(&other_master, &other_slave, nullptr, &raw, nullptr), 0);
    {
        TtyOutput output(slave);
        ASSERT_EQ(output.readable_fd(), output.fd());
        TtyInput input(slave, output.readable_fd());
        TtyInput apart(slave, TtyOutput(other_slave).readable_fd());
        for (const int fd : {input.fd(), apart.fd()}) {
            EXPECT_NE(fd, slave);
            EXPECT_NE(fd, output.fd());
            EXPECT_TRUE(same_file(fd, slave));
            EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        }
        // One description: a flag changed through the output's shows on
        // the input's, and not on the one of its own.
        const int flags = fcntl(output.fd(), F_GETFL);
        ASSERT_EQ(fcntl(output.fd(), F_SETFL, flags | O_APPEND), 0);
        EXPECT_NE(fcntl(input.fd(), F_GETFL) & O_APPEND, 0) << "the input shares the output's";
        EXPECT_EQ(fcntl(apart.fd(), F_GETFL) & O_APPEND, 0) << "the other has its own";
        ASSERT_EQ(fcntl(output.fd(), F_SETFL, flags), 0);
        KeyReader reader(true, std::chrono::milliseconds(25));
        ASSERT_EQ(write(master, "k", 1), 1);
        sigset_t mask;
        sigprocmask(SIG_SETMASK, nullptr, &mask);
        ASSERT_TRUE(input.wait(KeyReader::Clock::now() + std::chrono::seconds(5), mask));
        ASSERT_TRUE(input.read_into(reader));
        EXPECT_EQ(reader.take(KeyReader::Clock::now()), std::optional<std::string>("k"));
        ASSERT_EQ(write(output.fd(), "o", 1), 1);
        char got = 0;
        EXPECT_EQ(read(master, &got, 1), 1);
        EXPECT_EQ(got, 'o');
    }
    for (const int fd : {master, slave, other_master, other_slave}) close(fd);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(TtyOutput(fds[1]).readable_fd(), -1);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace cemenu
