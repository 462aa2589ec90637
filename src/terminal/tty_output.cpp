#include "terminal/tty_output.h"

#include <fcntl.h>
#include <unistd.h>

#include "terminal/own_description.h"

namespace cemenu {

TtyOutput::TtyOutput(int fd) : fd_(fd) {
    const int own = open_own_description(fd, O_WRONLY | O_NONBLOCK);
    if (own < 0) return;
    fd_ = own;
    own_ = true;
}

TtyOutput::~TtyOutput() {
    if (own_) close(fd_);
}

}  // namespace cemenu
