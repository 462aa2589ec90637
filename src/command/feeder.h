// The process that streams a document to the viewer or the printer: it
// reads the file in bounded pieces, decodes them and writes the text into
// a pipe, so that cemenu neither holds a document nor waits on one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cemenu {

struct FeedPlan {
    int document_fd = -1;           // positioned just after `first_part`
    std::string first_part;         // the start of the file, already read
    bool more_follows = false;      // whether the file goes on after it
    std::string charset = "UTF-8";  // what the text is sent in (an iconv name)
    std::size_t longest_line = 0;   // longer lines are broken (see LineBreaker); 0: never
    bool page_rules = false;        // form feeds as rules (see PageRule): for a viewer
    // Ended (SIGTERM, its process group when it leads one) when the
    // document cannot be read to its end, before it sees the end of its
    // input: a printer must not print a cut document. -1: the reader keeps
    // what it got (a viewer).
    pid_t consumer = -1;
};

// Streams the document to `output_fd` in this process. Returns an empty
// text when it was sent whole or the reader stopped reading (a viewer quit
// early); else what went wrong, e.g. "reading it stopped at byte 65536:
// Input/output error".
std::string feed_document(const FeedPlan& plan, int output_fd);

// The feeder process and the pipe it reports on, owned: whatever way the
// caller leaves, a feeder still at work is ended and reaped, and the pipe
// closed.
struct Feeder {
    pid_t pid = -1;
    int report_fd = -1;  // the text of what went wrong, when it did
    // Its wait status, once someone else has reaped it (the wait for the
    // reader reaps it as soon as it ends).
    std::optional<int> status;

    Feeder() = default;
    Feeder(pid_t p, int fd) : pid(p), report_fd(fd) {}
    ~Feeder();
    Feeder(Feeder&& other) noexcept;
    Feeder& operator=(Feeder&&) = delete;
    Feeder(const Feeder&) = delete;
};

// Starts a process that runs feed_document. pid is -1 (errno says why)
// when it cannot be started.
Feeder start_feeder(const FeedPlan& plan, int output_fd);

// Once the reader has ended: ends the feeder if it is still at work, reaps
// it and returns what went wrong, empty if nothing did.
std::string finish_feeder(Feeder& feeder);

}  // namespace cemenu
