// Stands in for the DOS command interpreter: runs the course menu's
// command lines with the programs this system has. "BROWSE NAME" shows the
// document in less; "TYPE NAME >PRN" prints it with lp. Programs are
// looked up on PATH and run directly, never through a shell.
#pragma once

#include <string>

namespace cemenu {

struct InterpreterSettings {
    std::string folder;       // where documents are looked up
    std::string search_path;  // PATH
};

// The settings of this process: the current folder and PATH.
InterpreterSettings current_settings();

// Runs a command line on a terminal that has been handed over. Returns an
// empty text when it succeeded, else one line telling what failed.
std::string interpret(const std::string& command_line, const InterpreterSettings& settings);

}  // namespace cemenu
