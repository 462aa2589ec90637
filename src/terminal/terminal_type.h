// The terminal's type, looked up in the terminfo database: owns the loaded
// entry for as long as cemenu runs.
#pragma once

#include <stdexcept>

#include "terminal/capabilities.h"

namespace cemenu {

// The terminal cannot be used; the message says why ("cemenu: ...").
struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TerminalType {
public:
    // Checks standard input and output before anything is written: both
    // must be a terminal whose TERM is known and can move its cursor.
    // Throws TerminalError otherwise.
    TerminalType();
    ~TerminalType();
    TerminalType(const TerminalType&) = delete;
    TerminalType& operator=(const TerminalType&) = delete;

    const Capabilities& capabilities() const { return capabilities_; }

private:
    Capabilities capabilities_;
};

}  // namespace cemenu
