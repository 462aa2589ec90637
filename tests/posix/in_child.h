// Runs part of a test in a process of its own, placed where the test needs
// it (its own session, a job under a shell, an orphaned process group), and
// brings back what it reported as text: a hang or a death then shows in the
// report instead of taking the test program with it.
#pragma once

#include <functional>
#include <string>

namespace cemenu::testing {

using Body = std::function<std::string()>;

// Runs `body` in a child process and returns its report; "[...]" notes are
// added when it died, or when it did not finish within `timeout_ms`.
std::string in_child(const Body& body, int timeout_ms = 20000);

// Placements, to be run inside in_child:
// the leader of a session of its own (as a tmux pane's command is);
std::string as_session_leader(const Body& body);
// a job under a job-control shell: the caller plays the shell, notes when
// the job stops ("stopped; the shell continued it; ") and continues it, as
// fg would;
std::string as_job(const Body& body);
// a process group whose parent has gone, so nobody could continue it.
std::string in_orphaned_group(const Body& body);

// Writes all of `text` to `fd`.
void write_all(int fd, const std::string& text);
// Reads `fd` to its end, or until `timeout_ms` pass; `finished` says which.
std::string read_all(int fd, int timeout_ms, bool* finished = nullptr);

}  // namespace cemenu::testing
