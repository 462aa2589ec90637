/*
 * One fstat gets the time, so asking takes no input from the terminal.
 */
#include "posix/terminal_last_input.h"

#include <sys/stat.h>

namespace cemenu {

std::optional<struct timespec> terminal_last_input(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return std::nullopt;
    return status.st_atim;
}

}  // namespace cemenu
