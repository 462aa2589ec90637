#include "terminal/terminal_modes.h"

#include <unistd.h>

#include <array>
#include <utility>

#include "posix/job_control.h"
#include "posix/signals.h"
#include "posix/write_all.h"

namespace cemenu {
namespace {

// xterm and tmux keep a stack of window titles. cemenu sets none; what
// another program (a viewer, the shell while cemenu is stopped) sets is
// undone by saving the title as the terminal goes to it and taking the
// saved one off as it comes back.
constexpr const char* kSaveTitle = "\x1b[22;0t";
constexpr const char* kRestoreTitle = "\x1b[23;0t";
// G0 as ASCII: a program may leave the line-drawing set there (ESC ( 0),
// and not every entry's sgr0 sets it back.
constexpr const char* kTextCharset = "\x1b(B";

// Modes other programs turn on and curses-era resets do not cover: mouse
// reports, focus reports, bracketed paste. Left on, a click or a paste
// would arrive as keys the menu beeps at.
constexpr const char* kOtherProgramsModesOff =
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
    "\x1b[?1004l\x1b[?2004l";
// At start only the mouse's tracking goes off, in one sequence: its
// reports would wake cemenu at every move. Focus and paste reports are
// dropped by the key reader as they come, and every byte here is a byte of
// the first screen.
constexpr const char* kMouseTrackingOff = "\x1b[?1000;1002;1003l";
// kitty's keyboard protocol, all its flags off on the screen in use (each
// screen keeps its own): left on by a program that crashed, Esc would
// come as CSI 27 u.
constexpr const char* kKittyKeysOff = "\x1b[=0u";

}  // namespace

TerminalModes::TerminalModes(int fd, const Capabilities& capabilities, bool nonblocking)
    : fd_(fd), nonblocking_(nonblocking), caps_(capabilities) {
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
    wait.nonblocking = nonblocking_;
    if (ending_) {
        wait.patience = kPatienceWhenEnding;
    } else {
        wait.mask = &signals::output_wait_mask();
        wait.interrupted = [] { return signals::exit_signal() != 0; };
    }
    write_all(fd_, bytes, wait);
}

bool TerminalModes::take() {
    if (!have_found_) return false;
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
    // tcsetattr succeeds when any of the change was made: what is in
    // force is read back.
    struct termios now {};
    if (tcsetattr(fd_, TCSANOW, &raw) != 0 || tcgetattr(fd_, &now) != 0 ||
        (now.c_lflag & (ECHO | ICANON | ISIG)) != 0 || now.c_cc[VMIN] != 1) {
        tcsetattr(fd_, TCSANOW, &found_);  // what part of it was made
        return false;
    }
    std::string bytes;
    if (!taken_before_) {
        // The first time: the terminal is as its user had it. A program
        // that ran before cemenu (and crashed) may have left report modes
        // on.
        taken_before_ = true;
        if (caps_.quirks.report_modes) bytes += kMouseTrackingOff;
    } else {
        // Again: whatever had the terminal meanwhile may have left its own
        // title, modes and character set.
        if (title_pushed_) bytes += kRestoreTitle;
        title_pushed_ = false;
        bytes += after_another_program();
    }
    bytes += caps_.smcup;
    // kitty keeps its keyboard flags for each screen: those of the one
    // cemenu draws on.
    if (caps_.quirks.report_modes) bytes += kKittyKeysOff;
    bytes += caps_.enacs + caps_.smkx;
    pending_ += bytes;
    holder_ = Holder::kCemenu;
    return true;
}

std::string TerminalModes::pending_output() {
    return std::exchange(pending_, std::string());
}

void TerminalModes::give_back() {
    leave();
}

// Everything that puts the terminal back goes out in one write. A clean
// screen is cleared after the colours go back, so that it shows the
// terminal's own blank.
void TerminalModes::leave(bool title_too, bool clean_screen) {
    if (holder_ == Holder::kUser) {
        if (title_too && title_pushed_ && in_foreground()) send(kRestoreTitle);
        if (title_too) title_pushed_ = false;
        return;
    }
    const bool other_left_it = holder_ == Holder::kOther;
    holder_ = Holder::kUser;
    pending_.clear();
    if (!in_foreground()) {
        if (title_too) title_pushed_ = false;
        return;
    }
    // What another program turned on goes off with cemenu's own.
    std::string bytes;
    if (other_left_it) bytes += after_another_program();
    bytes += caps_.sgr0;
    if (clean_screen) bytes += caps_.clear_all;
    bytes += caps_.cnorm + caps_.rmkx + caps_.rmcup;
    if (title_too) {
        if (title_pushed_) bytes += kRestoreTitle;
        title_pushed_ = false;
    } else if (caps_.quirks.title_stack && !title_pushed_) {
        // The title as it shows now, for whoever has the terminal next.
        bytes += kSaveTitle;
        title_pushed_ = true;
    }
    send(bytes);
    if (have_found_) tcsetattr(fd_, TCSANOW, &found_);
}

// What another program may have left on that cemenu's own modes do not
// cover: mouse and paste reports, no autowrap, the line-drawing set in G0.
std::string TerminalModes::after_another_program() const {
    std::string bytes;
    if (caps_.quirks.report_modes) bytes += std::string(kOtherProgramsModesOff) + kKittyKeysOff;
    bytes += caps_.smam;
    if (caps_.quirks.reset_charset) bytes += kTextCharset;
    return bytes;
}

void TerminalModes::lend(bool clean_screen) {
    leave(false, clean_screen);
    holder_ = Holder::kOther;
}

void TerminalModes::finish(bool ending, bool clean_screen) {
    ending_ = ending;
    leave(true, clean_screen);
    taken_before_ = false;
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
