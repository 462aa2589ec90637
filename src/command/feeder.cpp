/*
 * Streams a document from a process of its own into a pipe, each piece going through decoding,
 * page rules, line breaking and charset conversion. start_feeder launches that process, and a
 * second pipe carries back the words for a failure. finish_feeder reaps it and turns report and
 * wait status into one text. It must come after the reader has ended, because it kills a feeder
 * still at work.
 */
#include "command/feeder.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "command/document_decoder.h"
#include "command/locale_text.h"
#include "command/page_rule.h"
#include "posix/process.h"
#include "posix/write_all.h"

namespace cemenu {
namespace {

// The size of each piece read, decoded and written: memory stays a few
// times this, whatever the size of the document.
constexpr std::size_t kPiece = 64 * 1024;

// The feeder's work; its exit status.
int run_feeder(const FeedPlan& plan, int output_fd, int report_fd) {
    std::string error;
    try {
        error = feed_document(plan, output_fd);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (error.empty()) return 0;
    // finish_feeder reads this pipe only after waiting for the feeder, so the text is cut to
    // PIPE_BUF, which an empty pipe takes without blocking.
    ssize_t ignored = write(report_fd, error.data(), std::min<std::size_t>(error.size(), PIPE_BUF));
    (void)ignored;
    // Sent while this process still holds the output pipe open, so the consumer cannot take the
    // cut document for a whole one.
    if (plan.consumer > 0) signal_child(plan.consumer, SIGTERM);
    return 1;
}

}  // namespace

std::string feed_document(const FeedPlan& plan, int output_fd) {
    DocumentDecoder decoder(detect_encoding(plan.first_part, plan.more_follows));
    LocaleEncoder encoder(plan.charset);
    LineBreaker breaker(plan.longest_line);
    PageRule page_rule;
    if (!encoder.ok()) return "the C library cannot convert it to " + plan.charset;
    std::string_view first = plan.first_part;
    std::string piece, text, converted;
    // Counts from the start of the file: with a first_part of 1048576 bytes, an error after one
    // full read of 65536 is reported at byte 1114112.
    unsigned long long offset = first.size();
    bool at_end = false;
    while (!at_end) {
        std::string_view bytes;
        // A first_part of 100000 bytes with nothing after it goes out as 65536 and 34464, the
        // second setting at_end without a read.
        if (!first.empty()) {
            bytes = first.substr(0, kPiece);
            first.remove_prefix(bytes.size());
            at_end = first.empty() && !plan.more_follows;
        } else {
            piece.resize(kPiece);
            const ssize_t n = read(plan.document_fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const std::string why = std::strerror(errno);
                return "reading it stopped at byte " + std::to_string(offset) + ": " + why;
            }
            bytes = std::string_view(piece.data(), static_cast<std::size_t>(n));
            offset += static_cast<std::size_t>(n);
            // The empty last read still runs the steps below, so finish can release a held CR or
            // cut character.
            at_end = n == 0;
        }
        text.clear();
        if (!decoder.decode(bytes, text)) at_end = true;  // its Ctrl-Z
        if (at_end) decoder.finish(text);
        if (plan.page_rules) page_rule.apply(text);
        if (plan.longest_line > 0) breaker.apply(text);
        converted.clear();
        encoder.convert(text, converted);
        int error = 0;
        if (write_all(output_fd, converted, {}, &error) != Written::kAll) {
            // A viewer that quit before the end took what it wanted.
            if (error == EPIPE) return {};
            return std::string("handing it over failed: ") + std::strerror(error);
        }
    }
    return {};
}

Feeder start_feeder(const FeedPlan& plan, int output_fd) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return {};
    const int report_fd = report[1];
    const pid_t pid = start_helper([&] { return run_feeder(plan, output_fd, report_fd); },
                                   {plan.document_fd, output_fd, report_fd});
    // Kept because close may overwrite errno, which the caller reads.
    const int error = errno;
    // With this copy of the write end open, the read loop in finish_feeder would never see the
    // end.
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        errno = error;
        return {};
    }
    return {pid, report[0]};
}

Feeder::~Feeder() {
    // Once reaped, its pid may already be another process's.
    if (!status) end_child(pid);
    if (report_fd >= 0) close(report_fd);
}

// The source is left without pid or descriptor, so process and pipe keep one owner.
Feeder::Feeder(Feeder&& other) noexcept
    : pid(std::exchange(other.pid, -1)),
      report_fd(std::exchange(other.report_fd, -1)),
      status(other.status) {}

std::string finish_feeder(Feeder& feeder) {
    if (feeder.pid <= 0) return {};
    int status = 0;
    pid_t r = feeder.pid;
    if (feeder.status) {
        status = *feeder.status;  // the wait for the reader reaped it
    } else {
        // WNOHANG tells three cases apart: 0 is still running, the pid is ended, negative is not
        // waitable.
        r = wait_pid(feeder.pid, &status, WNOHANG);
    }
    const int wait_error = r < 0 ? errno : 0;
    bool ended_by_us = false;
    if (r == 0) {
        // Still at work: the reader stopped before the end (q in the
        // viewer), which is no failure.
        kill(feeder.pid, SIGKILL);
        wait_pid(feeder.pid, &status);
        // The status may now show SIGKILL, which must not count as a failure below.
        ended_by_us = true;
    }
    feeder.pid = -1;

    std::string report;
    char buffer[PIPE_BUF];
    for (;;) {
        const ssize_t n = read(feeder.report_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    close(feeder.report_fd);
    feeder.report_fd = -1;

    // The report comes before the status: it can be there even when the feeder was killed before
    // it could exit.
    if (!report.empty()) return report;
    if (r < 0) {
        // Not ours to wait for (any more): nothing says it sent the document whole.
        return std::string("the process reading it could not be waited for (") +
               std::strerror(wait_error) + ")";
    }
    if (ended_by_us || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) return {};
    return "the process reading it ended with " + describe_status(status);
}

}  // namespace cemenu
