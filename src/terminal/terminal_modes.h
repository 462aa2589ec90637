// The terminal's modes while cemenu has it: raw input (Ctrl-C, Ctrl-Z and
// Ctrl-\ are keys; Enter stays 13), no output processing, the alternate
// screen and the keypad's application keys. Taken at start, given back for
// every other program and at the end, always as they were found.
#pragma once

#include <termios.h>

#include <string>

#include "terminal/capabilities.h"

namespace cemenu {

class TerminalModes {
public:
    // Notes the modes as found; changes nothing yet. `nonblocking`: `fd`
    // is a description of cemenu's own, opened non-blocking.
    TerminalModes(int fd, const Capabilities& capabilities, bool nonblocking = false);
    ~TerminalModes();
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    // Puts cemenu's modes in force; again after another program had the
    // terminal or after cemenu was stopped, whatever was done meanwhile.
    // The input modes change now; what must be written to the terminal
    // waits in `pending_output` to go out with the next frame, in the same
    // write. False, with nothing pending, when the terminal did not take
    // the raw input modes: the menu would run with echo and line editing.
    bool take();
    std::string pending_output();
    // Back as found. Does nothing when cemenu no longer has the terminal
    // in the foreground: touching it then would stop cemenu (SIGTTOU) and
    // change what another program set. Safe to call twice.
    void give_back();
    // As give_back, for another program to use: should cemenu end before
    // it takes the terminal back, whatever that program left (raw modes,
    // the alternate screen, a hidden cursor) is undone on the way out.
    // With `clean_screen`, the program gets a clear screen in the
    // terminal's own colours, the cursor at the top left.
    void lend(bool clean_screen = false);
    // As give_back, and a window title saved for another program comes
    // back: the last thing cemenu does to the terminal, in one write. With
    // `clean_screen`, the screen is first cleared in the terminal's own
    // colours, for a terminal that will not give the user's screen back.
    // When cemenu is ending on a signal, nothing waits for a terminal that
    // takes no output.
    void finish(bool ending = false, bool clean_screen = false);

    // What a crash handler writes to put the screen back, at most `room`
    // bytes: whole sequences only, kept in order of need (leaving the
    // alternate screen, then the cursor, the colours, the keypad) where
    // not all fit.
    std::string crash_reset(std::size_t room) const;

private:
    // Who set the terminal's modes last.
    enum class Holder { kUser, kCemenu, kOther };

    bool in_foreground() const;
    std::string after_another_program() const;
    // `title_too`: cemenu is done, and the title saved for another
    // program (if one still has it) comes back.
    void leave(bool title_too = false, bool clean_screen = false);
    void send(const std::string& bytes) const;

    int fd_;
    bool nonblocking_;
    const Capabilities& caps_;
    struct termios found_ {};
    bool have_found_ = false;
    Holder holder_ = Holder::kUser;
    bool taken_before_ = false;  // the next take is a take back
    bool title_pushed_ = false;  // the title is saved on the terminal's stack
    bool ending_ = false;
    std::string pending_;
};

}  // namespace cemenu
