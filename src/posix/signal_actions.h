// The few things done with signal actions, masks and timeouts in several
// places: one way each.
#pragma once

#include <signal.h>
#include <time.h>

#include <chrono>

namespace cemenu {

// Sets what `sig` does (a handler, SIG_IGN or SIG_DFL), blocking nothing
// more while a handler runs; the action it had goes into `old` if given.
void set_action(int sig, void (*handler)(int), struct sigaction* old = nullptr, int flags = 0);

// Takes the signals of `set` that are pending (they must be blocked)
// without acting on them; returns the first one taken (the lowest
// numbered), 0 if none was.
int take_pending(const sigset_t& set);

// What is left until `deadline`, never less than nothing, as ppoll wants it.
struct timespec time_left(std::chrono::steady_clock::time_point deadline);

}  // namespace cemenu
