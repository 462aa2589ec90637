/*
 * Puts load on a program through its terminal: mixed keys, rapid resizes, and a size set directly
 * on the tty.
 */
#include "harness/storms.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "harness/cemenu_screens.h"

namespace cemenu::pty {

std::string unwanted_keys(int count) {
    std::string keys;
    // Six keys come out as Up, y, z, Up, x, y.
    for (int i = 0; i < count; ++i) keys += i % 3 == 0 ? kUp : std::string(1, "xyz5"[i % 4]);
    return keys;
}

void resize_storm(PtyTerminal& t, int count) {
    for (int i = 0; i < count; ++i) {
        // 7 and 40 share no factor, so 40 steps visit every width once.
        t.resize(20 + i % 15, 70 + (i * 7) % 40);
        t.pump(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

bool claim_window_size(pid_t program, unsigned short rows, unsigned short cols) {
    const std::string tty = "/proc/" + std::to_string(program) + "/fd/0";
    // O_NOCTTY keeps the tty from becoming the caller's controlling terminal.
    const int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct winsize size {};
    size.ws_row = rows;
    size.ws_col = cols;
    const bool set = ioctl(fd, TIOCSWINSZ, &size) == 0;
    close(fd);
    return set;
}

}  // namespace cemenu::pty
