// cemenu --check: what a deployer needs to know before a student starts it,
// as plain lines that a person reads and a script greps ("ok:", "note:",
// "warning:", "error:" first). It needs no terminal and changes nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "command/course.h"
#include "command/document_survey.h"
#include "posix/bounded_run.h"
#include "posix/path_search.h"
#include "posix/process.h"
#include "terminal/terminfo_lookup.h"

namespace cemenu {

// What was found, gathered by survey_deployment.
struct DeploymentFacts {
    std::vector<CourseCandidate> candidates;
    Course course;
    std::vector<std::pair<std::string, DocumentSurvey>> documents;  // the nine, in menu order
    std::string search_path;
    FoundProgram viewer, printer, lpstat;
    // lpstat -d and lpstat -r, in the C locale; not run without lpstat.
    BoundedRun default_printer, scheduler;
    std::string lpdest, printer_variable;  // LPDEST, PRINTER: lp takes them first
    std::string term;
    TerminfoEntry term_entry = TerminfoEntry::kUnknown;
    std::string locale;            // LC_CTYPE in force
    std::string codeset;           // its character set
    bool locale_installed = true;  // false: the one the environment names is not
};

struct DeploymentReport {
    std::vector<std::string> lines;
    int status = 0;  // 0: every document readable and the viewer found; 1 otherwise
};

// The lines and the exit status for what was found.
DeploymentReport report_deployment(const DeploymentFacts& facts);

// Looks at this process's folder, the two course folders, PATH, the
// printing system and the environment. setlocale must have run;
// `locale_installed` says whether it took the environment's locale.
DeploymentFacts survey_deployment(const std::string& publisher_folder,
                                  const std::string& sample_folder, bool locale_installed);

}  // namespace cemenu
