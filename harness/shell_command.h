// A shell command line of a test's own, run to its end: for the programs
// around cemenu (tmux, lpstat, dpkg) and for cemenu run without a terminal.
#pragma once

#include <string>

namespace cemenu::harness {

struct ShellRun {
    std::string output;  // its standard output; "[popen failed]" when it did not start
    int status = -1;     // its exit status; -1 when it did not exit or did not start
};

ShellRun run_shell(const std::string& command);

}  // namespace cemenu::harness
