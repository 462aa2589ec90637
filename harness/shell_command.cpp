/*
 * Runs a command through popen, collects its output to end of file, then reaps it for the exit
 * status.
 */
#include "harness/shell_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace cemenu::harness {

ShellRun run_shell(const std::string& command) {
    ShellRun run;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) {
        run.output = "[popen failed]";
        return run;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) {
        run.output.append(buffer, n);
    }
    const int status = pclose(p);
    // A shell ended by a signal keeps the initial -1.
    if (status >= 0 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace cemenu::harness
