// Running another program in cemenu's place on the terminal, as system(3)
// would but without a shell, and with the job control a shell expects.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace cemenu {

struct ChildIo {
    int stdin_fd = -1;   // -1: the terminal
    int output_fd = -1;  // standard output and error; -1: the terminal
    // "NAME=value" entries; null: cemenu's own environment.
    const std::vector<std::string>* environment = nullptr;
    // In a process group of its own, so that what it leaves behind can be
    // ended with it (end_group). Only for a program that does not read
    // the terminal: it is not in the terminal's foreground.
    bool own_group = false;
};

// Why a child did not start.
struct StartError {
    int error = 0;  // an errno
    // True when the program itself was refused (exec failed); false when
    // cemenu could not make the process at all (fork, pipe).
    bool by_exec = false;
};

// Starts `argv` (argv[0] is the full path). Returns the pid, or -1 with
// `error` filled in. The child starts with the default signal dispositions
// and an empty signal mask, and (on Linux) is sent SIGTERM when cemenu
// ends, however it ends.
pid_t start_child(const std::vector<std::string>& argv, const ChildIo& io, StartError& error);

// Starts a process of cemenu's own that runs `body` and exits with the
// status it returns. It starts as a child program does (default signals,
// an empty mask, on Linux killed when cemenu ends), but ignores the
// signals of the terminal's keys and SIGPIPE: those are for the program
// that has the terminal, and a reader that goes away shows as EPIPE. What
// `body` throws ends it with status 127, never unwinds into cemenu's code.
// Only 0-2 and `keep` stay open: a pipe end kept by chance would keep the
// other side from seeing its end. -1 (errno says why) when it cannot be
// made.
pid_t start_helper(const std::function<int()>& body, std::initializer_list<int> keep);

// waitpid, again whenever a signal cuts it short: the pid it reaped, 0
// (with WNOHANG) while `pid` runs, -1 with errno when there is none.
pid_t wait_pid(pid_t pid, int* status, int options = 0);

// Ends a helper that is no longer needed and reaps it.
void end_child(pid_t child);

// Sends `sig` to `child`'s process group where it leads one (see
// ChildIo::own_group), else to `child` alone.
void signal_child(pid_t child, int sig);

// What is left of the process group `group` after its leader ended (what a
// printer command started in the background): told to end, and killed
// once `grace` has passed.
void end_group(pid_t group, std::chrono::milliseconds grace);

// "status 3", "signal 9 (Killed)": how a wait status ended.
std::string describe_status(int status);

}  // namespace cemenu
