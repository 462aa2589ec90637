// Whether a job-control shell is above cemenu: only then can a stopped
// cemenu be continued by anyone.
#pragma once

namespace cemenu {

// Whether cemenu may write to the terminal on `fd` and set its modes
// without being stopped for it (SIGTTOU) or changing what a program in
// the foreground set: cemenu's group has it in the foreground, or it is
// not cemenu's controlling terminal at all (`setsid -w cemenu`), where job
// control does not apply. Async-signal-safe.
bool may_use_terminal(int fd);

// False when cemenu leads its session (a tmux pane's command, a program
// started by ssh or login) or its process group is orphaned (its parent
// is in the same group or another session): there, no shell waits to
// continue what stops.
bool job_control_above();

// Stops cemenu as Ctrl-Z would stop a program, so that the shell above
// sees the job stopped and takes the terminal back; returns once cemenu is
// continued. Where nobody could continue it, it does not stop at all.
void stop_as_a_job();

}  // namespace cemenu
