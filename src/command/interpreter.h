// Stands in for the DOS command interpreter: runs the course menu's
// command lines with the programs this system has. "BROWSE NAME" shows the
// document in less; "TYPE NAME >PRN" prints it with lp. Programs are
// looked up on PATH and run directly, never through a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "command/document.h"
#include "posix/child_wait.h"
#include "posix/session_log.h"

namespace cemenu {

struct InterpreterSettings {
    // Where documents are looked up, in order: the course's folder alone
    // (see choose_course), so that every entry reads from the same one.
    std::vector<std::string> folders;
    std::string search_path;  // PATH
    std::string codeset;      // the locale's character set, as nl_langinfo(CODESET) says
    std::vector<std::string> environment;  // "NAME=value": the viewer's is made from it
    std::string viewer_term;               // the viewer's TERM; empty: the environment's
    bool viewer_clears = true;             // the viewer clears the screen; else it gets a clean one
    SessionLog* log = nullptr;             // told what a deployer must see; none: nothing is
};

// The settings of this process: PATH, the locale's character set
// (setlocale must have run) and the environment, with documents looked up
// in `folders` (none given: the current folder).
InterpreterSettings current_settings(std::vector<std::string> folders = {});

// Where a command's document comes from, by the name the command gives.
using DocumentSource = std::function<OpenedDocument(const std::string& name)>;

// The documents of `settings`: looked up in its folders (the course's).
DocumentSource course_documents(const InterpreterSettings& settings);

// Runs a command line: the viewer on a terminal that has been handed over
// (the hand-over holds the keys' signals), the printer while cemenu keeps
// the terminal (see command_uses_terminal), watching it as `watch` says:
// when the watch asks for the printer to end, it is told so, with its
// group (killed a second later), `watch.tell` says it meanwhile, and the
// command counts as done. Returns an empty text when it succeeded (or was
// ended so), else one line telling what failed.
std::string interpret(const std::string& command_line, const InterpreterSettings& settings,
                      const ChildWatch& watch = {});
// The same with the documents taken from `documents`.
std::string interpret(const std::string& command_line, const InterpreterSettings& settings,
                      const DocumentSource& documents, const ChildWatch& watch = {});

}  // namespace cemenu
