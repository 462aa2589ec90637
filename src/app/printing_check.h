// The check's lines on printing: what lp would print to for this user, and
// whether the scheduler would take it and print it, as lpstat reports them.
#pragma once

#include <chrono>
#include <string>

#include "app/check_lines.h"
#include "posix/bounded_run.h"
#include "posix/path_search.h"

namespace cemenu {

// lpstat is asked in the C locale, its words are read, and each question
// has this long: a scheduler that does not answer must not hang the check.
inline constexpr std::chrono::seconds kLpstatLimit{5};

struct PrintingFacts {
    std::string search_path;
    FoundProgram lpstat;
    // Asked first: the rest only when it says the scheduler runs, and
    // each only while the scheduler answers.
    BoundedRun scheduler;       // lpstat -r
    BoundedRun system_default;  // lpstat -d, without this user's own default
    BoundedRun queues;          // lpstat -p
    BoundedRun accepting;       // lpstat -a
    // This user's own default (lpoptions -d writes it), and the file.
    std::string own_default, own_options_file;
    std::string lpdest, printer_variable;  // LPDEST, PRINTER: lp takes them first
    std::string cups_server;               // CUPS_SERVER: the scheduler asked, when set
};

void report_printing(const PrintingFacts& facts, CheckLines& lines);

// Asks the printing system with the programs on `search_path`.
PrintingFacts survey_printing(const std::string& search_path);

}  // namespace cemenu
