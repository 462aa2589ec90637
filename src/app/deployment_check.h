// cemenu --check: what a deployer needs to know before a student starts it,
// as plain lines that a person reads and a script greps ("ok:", "note:",
// "warning:", "error:" first). Every warning and error says what to do. It
// needs no terminal and changes nothing.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/check_lines.h"
#include "app/locale_facts.h"
#include "app/printing_check.h"
#include "command/course.h"
#include "command/document_survey.h"
#include "posix/path_search.h"
#include "terminal/terminfo_lookup.h"

namespace cemenu {

// What was found, gathered by survey_deployment.
struct DeploymentFacts {
    std::vector<CourseCandidate> candidates;
    Course course;
    std::string publisher_folder, sample_folder;
    // Folders beside the publisher's whose name differs from it only in case.
    std::vector<std::string> publisher_look_alikes;
    std::vector<std::pair<std::string, DocumentSurvey>> documents;  // the nine, in menu order
    std::string search_path;
    FoundProgram viewer, printer;
    PrintingFacts printing;
    std::string term;
    TerminalTypeVerdict term_verdict;  // what a session would make of TERM
    LocaleFacts locale;
    std::optional<std::string> tmout;  // nothing: not set
    int system_log_error = 0;          // 0: a system logger takes the session log
};

using DeploymentReport = CheckReport;

// The lines and the exit status for what was found.
DeploymentReport report_deployment(const DeploymentFacts& facts);

// Looks at this process's folder, the two course folders, PATH, the
// printing system and the environment. setlocale must have run;
// `locale_installed` says whether it took the environment's locale.
DeploymentFacts survey_deployment(const std::string& publisher_folder,
                                  const std::string& sample_folder, bool locale_installed);

}  // namespace cemenu
