// Running another program in cemenu's place on the terminal, as system(3)
// would but without a shell, and with the job control a shell expects.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace cemenu {

struct ChildIo {
    int stdin_fd = -1;   // -1: the terminal
    int output_fd = -1;  // standard output and error; -1: the terminal
    // "NAME=value" entries; null: cemenu's own environment.
    const std::vector<std::string>* environment = nullptr;
};

// Starts `argv` (argv[0] is the full path). Returns the pid, or an error
// text (from exec) in `error` and -1. The child starts with the default
// signal dispositions and an empty signal mask.
pid_t start_child(const std::vector<std::string>& argv, const ChildIo& io, std::string& error);

struct ChildEnd {
    int status;         // as waitpid gives it
    int ending_signal;  // TERM or HUP that came for cemenu meanwhile, else 0
};

// Waits for `child`. While it runs, SIGINT and SIGQUIT are ignored. When
// it stops (Ctrl-Z), cemenu stops too, so that the shell takes the
// terminal back; when cemenu is continued, so is the child. TERM or HUP
// for cemenu is passed to the child as SIGTERM, and reported once the
// child has ended: the caller then ends too.
ChildEnd wait_for_child(pid_t child);

// Ends a helper that is no longer needed and reaps it.
void end_child(pid_t child);

// "status 3", "signal 9 (Killed)": how a wait status ended.
std::string describe_status(int status);

}  // namespace cemenu
