#include "terminal/tty_output.h"

#include <fcntl.h>
#include <unistd.h>

namespace cemenu {

TtyOutput::TtyOutput(int fd) : fd_(fd) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) return;
    const int own = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return;
    fd_ = own;
    own_ = true;
}

TtyOutput::~TtyOutput() {
    if (own_) close(fd_);
}

}  // namespace cemenu
