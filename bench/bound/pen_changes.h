// The shortest way from one pen (colours, bold, reverse) to another with
// the terminal's own strings.
#pragma once

#include <string>

#include "bench/bound/terminal_caps.h"

namespace bench {

struct Pen {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
};

class PenChanges {
public:
    explicit PenChanges(const TerminalCaps& caps) : caps_(caps) {}
    // The bytes that turn `from` into `to`; empty when they are the same.
    // Throws std::runtime_error when the terminal cannot show `to`.
    std::string bytes(const Pen& from, const Pen& to) const;

private:
    const TerminalCaps& caps_;
};

}  // namespace bench
