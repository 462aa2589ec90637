#include "posix/job_control.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "posix/signal_actions.h"

namespace cemenu {

bool may_use_terminal(int fd) {
    const int saved = errno;
    const pid_t group = tcgetpgrp(fd);
    const bool usable = group == getpgrp() || (group < 0 && errno == ENOTTY);
    errno = saved;
    return usable;
}

bool job_control_above() {
    const pid_t group = getpgrp();
    const pid_t session = getsid(0);
    const pid_t parent = getppid();
    // A group is orphaned when no member has a parent in another group of
    // the same session; cemenu's group holds only cemenu and its children.
    // A session's leader has its parent in another session.
    return getpgid(parent) != group && getsid(parent) == session;
}

void stop_as_a_job() {
    if (!job_control_above()) return;
    sigset_t tstp, old_mask;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    // A Ctrl-Z at the terminal reached cemenu too and may be waiting,
    // blocked: it is the stop done here, and let in it would stop cemenu a
    // second time once the shell continues it.
    take_pending(tstp);
    // SIGTSTP with its default action, not SIGSTOP: should the group be
    // orphaned after all, the system drops it instead of stopping us.
    struct sigaction old_action {};
    set_action(SIGTSTP, SIG_DFL, &old_action);
    sigprocmask(SIG_UNBLOCK, &tstp, &old_mask);
    kill(getpid(), SIGTSTP);  // taken before kill returns
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGTSTP, &old_action, nullptr);
}

}  // namespace cemenu
