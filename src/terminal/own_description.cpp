#include "terminal/own_description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>

namespace cemenu {
namespace {

// Linux gives the pseudo-terminals' slaves major 136 and a minor each,
// as /dev/pts names them.
constexpr unsigned kPtsMajor = 136;

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A pseudo-terminal's name comes from its device number: no look-up in
// /proc, which costs a new process more than the open itself. The file
// opened must be the one `fd` is (another /dev/pts, of a container, may
// hold another terminal under the same name): checked before it is opened,
// so that nobody else's device is, and again after, for a swap between.
int open_pseudo_terminal(const struct stat& terminal, int flags) {
    if (!S_ISCHR(terminal.st_mode) || major(terminal.st_rdev) != kPtsMajor) return -1;
    char name[32];
    std::snprintf(name, sizeof name, "/dev/pts/%u", minor(terminal.st_rdev));
    struct stat named {};
    if (stat(name, &named) != 0 || !same_file(named, terminal)) return -1;
    const int own = open(name, flags);
    if (own < 0) return -1;
    struct stat opened {};
    if (fstat(own, &opened) == 0 && same_file(opened, terminal)) return own;
    close(own);
    return -1;
}

}  // namespace

bool same_file(int a, int b) {
    struct stat sa {
    }, sb{};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && same_file(sa, sb);
}

int open_own_description(int fd, int flags) {
    flags |= O_NOCTTY | O_CLOEXEC;
    struct stat terminal {};
    if (fstat(fd, &terminal) != 0 || !S_ISCHR(terminal.st_mode)) return -1;
    if (const int own = open_pseudo_terminal(terminal, flags); own >= 0) return own;
    // Any other terminal (a console, a serial line) by the name the C
    // library finds for it.
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) return -1;
    return open(name, flags);
}

}  // namespace cemenu
