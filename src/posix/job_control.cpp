#include "posix/job_control.h"

#include <unistd.h>

namespace cemenu {

bool job_control_above() {
    const pid_t group = getpgrp();
    const pid_t session = getsid(0);
    if (session == getpid()) return false;
    const pid_t parent = getppid();
    // A group is orphaned when no member has a parent in another group of
    // the same session; cemenu's group holds only cemenu and its children.
    return getpgid(parent) != group && getsid(parent) == session;
}

}  // namespace cemenu
