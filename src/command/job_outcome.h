// What became of a command run for the menu, and the words the screen
// shows for it: kept apart so that every outcome's words can be checked
// without running anything.
#pragma once

#include <string>

namespace cemenu {

struct JobOutcome {
    enum class Kind {
        kDone,              // the program ran; `status` says how it ended
        kNotFound,          // nothing of that name on PATH
        kNotRunnable,       // `path` is there but may not be run; `error`
        kNoProcess,         // no pipe or process could be made; `error`
        kExecRefused,       // `path` could not be executed; `error`
        kFeederNotStarted,  // the process that reads the document; `error`
        kNotWaitable,       // the program could not be waited for; `error`
    };
    Kind kind = Kind::kDone;
    std::string path;          // the program, where it matters
    int error = 0;             // an errno
    int status = 0;            // as waitpid gives it
    std::string complaint;     // what the program wrote, its first part
    std::string feed_failure;  // why the document was not handed over whole
    bool stopped = false;      // ended at the user's asking (Esc): nothing failed
};

// What the user reads: empty when the command succeeded, else one line.
// `verb` is "show" or "print", `program` "less" or "lp", `name` the
// document's.
std::string outcome_words(const JobOutcome& outcome, const std::string& verb,
                          const std::string& name, const std::string& program);

// The request id in what lp said ("request id is lab-42 (1 file(s))"),
// or empty.
std::string request_id(const std::string& lp_output);

}  // namespace cemenu
