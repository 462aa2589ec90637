// The terminal's type, looked up in the terminfo database: owns the loaded
// entry for as long as cemenu runs, and what cemenu learns about the
// terminal at the far end.
#pragma once

#include <stdexcept>
#include <string>

#include "model/key_reader.h"
#include "terminal/capabilities.h"
#include "terminal/terminal_quirks.h"

namespace cemenu {

// The terminal cannot be used; the message says why ("cemenu: ...").
struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TerminalType {
public:
    // Checks standard input and output before anything is written: both
    // must be a terminal whose TERM can move its cursor. A TERM terminfo
    // does not know gets the plain ANSI description. Throws TerminalError
    // otherwise.
    TerminalType();
    ~TerminalType();
    TerminalType(const TerminalType&) = delete;
    TerminalType& operator=(const TerminalType&) = delete;

    // The same object for as long as cemenu runs; its quirks change as
    // the terminal answers.
    const Capabilities& capabilities() const { return capabilities_; }
    const FarEnd& far_end() const { return far_end_; }

    // Takes one of the terminal's answers. True when it was the last one
    // asked for.
    bool hear(const TerminalAnswer& answer);

    // What the user is told on standard error once the screen is given
    // back; empty when there is nothing to tell.
    const std::string& notice() const { return notice_; }

    // False when terminfo does not know TERM and the screens are drawn
    // for a plain ANSI terminal.
    bool known_to_terminfo() const { return loaded_; }

private:
    Capabilities capabilities_;
    FarEnd far_end_;
    std::string notice_;
    bool loaded_ = false;
};

}  // namespace cemenu
