#include "terminal/tty_output.h"

#include <fcntl.h>
#include <unistd.h>

#include "terminal/own_description.h"

namespace cemenu {

TtyOutput::TtyOutput(int fd) : fd_(fd) {
    // Readable too where the user may read the terminal: cemenu's input
    // shares it then, and the terminal is opened once.
    int own = open_own_description(fd, O_RDWR | O_NONBLOCK);
    readable_ = own >= 0;
    if (own < 0) own = open_own_description(fd, O_WRONLY | O_NONBLOCK);
    if (own < 0) return;
    fd_ = own;
    own_ = true;
}

TtyOutput::~TtyOutput() {
    if (own_) close(fd_);
}

}  // namespace cemenu
