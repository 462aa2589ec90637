#include "command/feeder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "command/document.h"
#include "command/document_decoder.h"
#include "failing_file.h"
#include "harness/scratch_folder.h"

namespace cemenu {
namespace {

using harness::ScratchFolder;

std::string read_all(int fd) {
    std::string out;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

TEST(FeedDocument, AReadErrorIsReportedWithWhereItStopped) {
    FailingFile file("page one\r\n");
    ScratchFolder dir{"cemenu-test"};
    const int out = open(dir.at("out").c_str(), O_WRONLY | O_CREAT, 0644);
    FeedPlan plan;
    plan.document_fd = file.fd();
    plan.more_follows = true;
    EXPECT_EQ(
        feed_document(plan, out),
        "reading it stopped at byte " + std::to_string(file.readable()) + ": Input/output error");
    close(out);
    EXPECT_EQ(dir.read("out"), "page one\n" + std::string(file.readable() - 10, '.'));
}

// A printer must not print a cut document: it is ended before the end of
// its input, and the failure is what finish_feeder reports.
TEST(Feeder, EndsAPrinterBeforeItSeesACutDocumentEnd) {
    FailingFile file("page\r\n");
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t printer = fork();
    if (printer == 0) {
        close(pipe_fds[1]);
        read_all(pipe_fds[0]);
        _exit(0);  // saw the end: it would print
    }
    close(pipe_fds[0]);
    FeedPlan plan;
    plan.document_fd = file.fd();
    plan.more_follows = true;
    plan.consumer = printer;
    Feeder feeder = start_feeder(plan, pipe_fds[1]);
    close(pipe_fds[1]);
    ASSERT_GT(feeder.pid, 0);
    int status = 0;
    waitpid(printer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(finish_feeder(feeder), "reading it stopped at byte " +
                                         std::to_string(file.readable()) + ": Input/output error");
}

// A document over the part that decides its encoding: UTF-8 cut at the
// part's end, CR LF cut between two pieces, a stray code page 437 byte
// far in, and the end at the Ctrl-Z.
TEST(Feeder, StreamsTheWholeDocumentDecoded) {
    std::string bytes(kEncodingSample - 1, 'a');
    bytes[65535] = '\r';
    bytes[65536] = '\n';
    bytes += "\xc3\xa9";  // é across the end of the first part
    bytes += std::string(1000, 'b') + "\x82\r\n\x1a" + std::string(100000, 'z');
    std::string expected(kEncodingSample - 1, 'a');
    expected[65536] = '\n';
    expected.erase(65535, 1);  // the CR of CR LF
    expected += "é" + std::string(1000, 'b') + "é\n";

    ScratchFolder dir{"cemenu-test"};
    dir.write("DOC", bytes);
    const OpenedDocument document = open_document({dir.path()}, "DOC");
    ASSERT_TRUE(document.ok());
    std::string first;
    ASSERT_EQ(read_up_to(document.fd(), kEncodingSample, first), 0);
    FeedPlan plan;
    plan.document_fd = document.fd();
    plan.first_part = first;
    plan.more_follows = first.size() == kEncodingSample;

    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    Feeder feeder = start_feeder(plan, pipe_fds[1]);
    close(pipe_fds[1]);
    const std::string text = read_all(pipe_fds[0]);
    close(pipe_fds[0]);
    EXPECT_EQ(finish_feeder(feeder), "");
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected)
        << "differs from byte "
        << std::mismatch(text.begin(), text.end(), expected.begin(), expected.end()).first -
               text.begin();
}

TEST(Feeder, NothingAfterTheCtrlZIsRead) {
    ScratchFolder dir{"cemenu-test"};
    dir.write("DOC", "the end\r\n\x1a");
    const int fd = open(dir.at("DOC").c_str(), O_RDWR);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 32), 0);  // 4 GiB of left-over disk after it
    FeedPlan plan;
    plan.document_fd = fd;
    plan.more_follows = true;
    const int out = open("/dev/null", O_WRONLY);
    EXPECT_EQ(feed_document(plan, out), "");
    EXPECT_LE(lseek(fd, 0, SEEK_CUR), 1 << 20);
    close(out);
    close(fd);
}

bool ended_by_itself(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

TEST(Feeder, AViewerQuitEarlyIsNoFailure) {
    ScratchFolder dir{"cemenu-test"};
    dir.write("DOC", std::string(8 << 20, 'x'));
    const int fd = open(dir.at("DOC").c_str(), O_RDONLY);
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    FeedPlan plan;
    plan.document_fd = fd;
    plan.more_follows = true;
    Feeder feeder = start_feeder(plan, pipe_fds[1]);
    close(pipe_fds[1]);
    char some[100];
    EXPECT_EQ(read(pipe_fds[0], some, sizeof some), 100);
    close(pipe_fds[0]);  // q
    EXPECT_TRUE(ended_by_itself(feeder.pid));
    EXPECT_EQ(finish_feeder(feeder), "");
    close(fd);
}

// Neither a feeder that cannot be waited for nor a character set the C
// library cannot convert to passes for a document sent whole.
TEST(Feeder, WhatCannotBeCheckedIsAFailure) {
    ScratchFolder dir{"cemenu-test"};
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    FeedPlan plan;
    plan.first_part = "short\r\n";
    Feeder feeder = start_feeder(plan, pipe_fds[1]);
    close(pipe_fds[1]);
    EXPECT_EQ(read_all(pipe_fds[0]), "short\n");
    close(pipe_fds[0]);
    ASSERT_EQ(waitpid(feeder.pid, nullptr, 0), feeder.pid);  // someone else reaped it
    EXPECT_EQ(finish_feeder(feeder),
              "the process reading it could not be waited for (No child processes)");

    const int out = open(dir.at("out").c_str(), O_WRONLY | O_CREAT, 0644);
    plan.charset = "NO-SUCH-CHARSET";
    EXPECT_EQ(feed_document(plan, out), "the C library cannot convert it to NO-SUCH-CHARSET");
    close(out);
    EXPECT_EQ(dir.read("out"), "");
}

}  // namespace
}  // namespace cemenu
