#include "terminal/terminal_modes.h"

#include <unistd.h>

#include <array>
#include <utility>

#include "posix/job_control.h"
#include "posix/signals.h"
#include "terminal/tty_output.h"

namespace cemenu {
namespace {

// xterm keeps a stack of window titles; a program that sets the title
// (a viewer, a shell) is undone by taking the saved one off and saving it
// again.
constexpr const char* kSaveTitle = "\x1b[22;0t";
constexpr const char* kRestoreTitle = "\x1b[23;0t";

// Modes other programs turn on and curses-era resets do not cover: mouse
// reports, focus reports, bracketed paste. Left on, a click or a paste
// would arrive as keys the menu beeps at.
constexpr const char* kOtherProgramsModesOff =
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
    "\x1b[?1004l\x1b[?2004l";

}  // namespace

TerminalModes::TerminalModes(int fd, const Capabilities& capabilities)
    : fd_(fd), caps_(capabilities) {
    have_found_ = tcgetattr(fd_, &found_) == 0;
}

TerminalModes::~TerminalModes() {
    finish();
}

bool TerminalModes::in_foreground() const {
    return may_use_terminal(fd_);
}

// Waits for a terminal that takes no output only until a signal ends
// cemenu; once it is ending, only briefly.
void TerminalModes::send(const std::string& bytes) const {
    constexpr std::chrono::milliseconds kPatienceWhenEnding{200};
    WriteWait wait;
    if (ending_) {
        wait.patience = kPatienceWhenEnding;
    } else {
        wait.mask = &signals::output_wait_mask();
        wait.interrupted = [] { return signals::exit_signal() != 0; };
    }
    write_all(fd_, bytes, wait);
}

void TerminalModes::take() {
    if (have_found_) {
        struct termios raw = found_;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON | IXOFF);
        // Line feeds move down only: the frame writer places every cell.
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &raw);
    }
    std::string bytes;
    if (!title_saved_) {
        // The first time: the terminal is as its user had it.
        if (caps_.xt) bytes += kSaveTitle;
        title_saved_ = true;
    } else {
        // Again: whatever had the terminal meanwhile may have left its own
        // title and modes.
        if (caps_.xt) bytes += std::string(kRestoreTitle) + kSaveTitle;
        bytes += kOtherProgramsModesOff + caps_.smam;
    }
    bytes += caps_.smcup + caps_.enacs + caps_.smkx;
    pending_ += bytes;
    holder_ = Holder::kCemenu;
}

std::string TerminalModes::pending_output() {
    return std::exchange(pending_, std::string());
}

void TerminalModes::give_back() {
    if (holder_ == Holder::kUser) return;
    const bool other_left_it = holder_ == Holder::kOther;
    holder_ = Holder::kUser;
    pending_.clear();
    if (!in_foreground()) return;
    // What another program turned on goes off with cemenu's own.
    send((other_left_it ? kOtherProgramsModesOff + caps_.smam : std::string()) + caps_.sgr0 +
         caps_.cnorm + caps_.rmkx + caps_.rmcup);
    if (have_found_) tcsetattr(fd_, TCSANOW, &found_);
}

void TerminalModes::lend() {
    give_back();
    holder_ = Holder::kOther;
}

void TerminalModes::finish(bool ending) {
    ending_ = ending;
    give_back();
    if (title_saved_ && caps_.xt && in_foreground()) send(kRestoreTitle);
    title_saved_ = false;
}

std::string TerminalModes::crash_reset(std::size_t room) const {
    struct Part {
        const std::string& bytes;
        int place;  // where it goes in what is written
    };
    const std::array by_importance = {Part{caps_.rmcup, 3}, Part{caps_.cnorm, 1},
                                      Part{caps_.sgr0, 0}, Part{caps_.rmkx, 2}};
    std::array<const std::string*, 4> kept{};
    for (const Part& part : by_importance) {
        if (part.bytes.size() > room) continue;
        room -= part.bytes.size();
        kept[static_cast<std::size_t>(part.place)] = &part.bytes;
    }
    std::string reset;
    for (const std::string* bytes : kept) {
        if (bytes != nullptr) reset += *bytes;
    }
    return reset;
}

}  // namespace cemenu
