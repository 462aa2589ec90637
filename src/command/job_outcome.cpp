/*
 * Words the result of a finished or failed command for the user, and picks the job's id out of
 * lp's reply. Failures to start or to wait return from the switch at once; only a program that ran
 * goes on to the checks on the feed, the exit status and the complaint, in that order.
 */
#include "command/job_outcome.h"

#include <sys/wait.h>

#include <cstring>

#include "model/text.h"
#include "posix/process.h"

namespace cemenu {

std::string outcome_words(const JobOutcome& outcome, const std::string& verb,
                          const std::string& name, const std::string& program) {
    const std::string cannot = "Cannot " + verb + " " + name + ": ";
    // Copied into a string at once, since a later strerror call may reuse its buffer.
    const std::string why = std::strerror(outcome.error);
    using Kind = JobOutcome::Kind;
    switch (outcome.kind) {
        case Kind::kNotFound:
            return cannot + program + " is not installed (not found on PATH)";
        case Kind::kNotRunnable:
        case Kind::kExecRefused:
            // The user can see why.
            return "Cannot start " + outcome.path + ": " + why;
        case Kind::kNoProcess:
            return cannot + why;
        case Kind::kFeederNotStarted:
            return cannot + "cannot start reading it: " + why;
        case Kind::kNotWaitable:
            return cannot + program + " could not be waited for (" + why + ")";
        case Kind::kDone:
            break;
    }
    // A document cut short is the cause of whatever the program did with it.
    if (!outcome.feed_failure.empty()) return cannot + outcome.feed_failure;
    // WEXITSTATUS means something only once WIFEXITED holds, so a program ended by a signal is not
    // taken for a success.
    if (WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0) return {};
    std::string words = cannot + program + " ended with " + describe_status(outcome.status);
    const std::string complaint = first_line(outcome.complaint);
    if (!complaint.empty()) words += " (" + complaint + ")";
    return words;
}

std::string request_id(const std::string& lp_output) {
    const std::string said = "request id is ";
    const std::size_t at = lp_output.find(said);
    if (at == std::string::npos) return {};
    const std::size_t start = at + said.size();
    // In "request id is lab-42 (1 file(s))" start is 14 and the space at 20 ends the id. With no
    // space or newline after it, the id runs to the end of the text.
    const std::size_t end = lp_output.find_first_of(" \n", start);
    return lp_output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace cemenu
