// Running a program that reports something and ends, for at most a given
// time: a question to a system service must not hang whoever asked.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace cemenu {

struct BoundedRun {
    int start_error = 0;     // an errno when it could not be started, else 0
    bool timed_out = false;  // killed at the limit
    int status = 0;          // as waitpid gives it
    std::string output;      // standard output and error, up to a limit
};

// Runs `argv` (argv[0] the full path, no shell) with standard input from
// /dev/null and `environment` ("NAME=value"), collecting what it writes.
// A program still running after `limit` is killed and reaped.
BoundedRun run_bounded(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment,
                       std::chrono::milliseconds limit);

}  // namespace cemenu
