// The two command lines the course menu hands to the command interpreter,
// as DOS wrote them: "BROWSE NAME" and "TYPE NAME >PRN".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cemenu {

struct ParsedCommand {
    enum class Action { kBrowse, kPrint };
    Action action;
    std::string document;
};

// Words are separated by blanks and, as on DOS, the command words are read
// without regard to case. A document is a plain name (no folder part, not
// "." or ".."), looked up in the course's folder. Anything else is not
// understood.
std::optional<ParsedCommand> parse_command_line(std::string_view line);

// Whether the program a command line runs shows anything on the terminal:
// the viewer does; the printer reads a pipe and its words come back to
// cemenu. Anything not understood is taken as one that does.
bool command_uses_terminal(std::string_view line);

}  // namespace cemenu
