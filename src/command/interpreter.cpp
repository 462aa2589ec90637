#include "command/interpreter.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "command/command_line.h"
#include "command/course.h"
#include "command/document_decoder.h"
#include "command/feeder.h"
#include "command/job_outcome.h"
#include "command/locale_text.h"
#include "command/viewer_settings.h"
#include "model/console.h"
#include "posix/child_wait.h"
#include "posix/path_search.h"
#include "posix/pipe.h"
#include "posix/process.h"

namespace cemenu {
namespace {

// How long what a printer command left behind gets to end before it is
// killed.
constexpr std::chrono::milliseconds kLeftBehindGrace{1000};

struct Job {
    std::string verb;     // "show", "print": for the messages
    std::string program;  // "less", "lp"
    std::vector<std::string> arguments;
    // A printer: its complaints go into the message, it is ended when the
    // document cannot be read whole, and what it leaves behind is ended
    // after it.
    bool printer;
    const std::vector<std::string>* environment;  // null: cemenu's own
    FeedPlan feed;
    const ChildWatch* watch = nullptr;  // what the wait watches besides (the printer's)
    std::string stop_words;             // told while it is ended at the watch's asking
};

JobOutcome failed(JobOutcome::Kind kind, int error = 0, std::string path = {}) {
    JobOutcome outcome;
    outcome.kind = kind;
    outcome.error = error;
    outcome.path = std::move(path);
    return outcome;
}

// Runs the job to its end and says what became of it. An ending signal
// that came meanwhile ends cemenu once the program has gone.
JobOutcome run_job(Job& job, const InterpreterSettings& settings) {
    using Kind = JobOutcome::Kind;
    const FoundProgram program = find_on_path(job.program, settings.search_path);
    if (!program.path) {
        // Something of that name that cannot be run, and nothing else.
        if (!program.refused.empty()) {
            return failed(Kind::kNotRunnable, program.refused_error, program.refused);
        }
        return failed(Kind::kNotFound);
    }
    Pipe input;
    if (!input.ok()) return failed(Kind::kNoProcess, input.error());
    std::optional<Pipe> output;  // what the printer says, for the failure line
    if (job.printer) {
        output.emplace();
        if (!output->ok()) return failed(Kind::kNoProcess, output->error());
    }
    std::vector<std::string> argv{*program.path};
    argv.insert(argv.end(), job.arguments.begin(), job.arguments.end());

    StartError start_error;
    ChildIo io{input.read_end(), output ? output->write_end() : -1, job.environment};
    io.own_group = job.printer;
    const pid_t child = start_child(argv, io, start_error);
    input.close_read();
    if (output) output->close_write();
    if (child < 0) {
        if (start_error.by_exec)
            return failed(Kind::kExecRefused, start_error.error, *program.path);
        return failed(Kind::kNoProcess, start_error.error);
    }

    if (job.printer) job.feed.consumer = child;
    Feeder feeder = start_feeder(job.feed, input.write_end());
    if (feeder.pid < 0) {
        // Killed before its input ends: a printer given nothing prints
        // nothing, a viewer shows nothing that could pass for the document.
        const int why = errno;
        end_child(child);
        if (job.printer) end_group(child, kLeftBehindGrace);
        return failed(Kind::kFeederNotStarted, why);
    }
    std::string().swap(job.feed.first_part);  // the feeder has its own copy
    input.close_write();
    // The printer is not lent the terminal, so cemenu never stops with it.
    ChildWatch watch;
    if (job.watch != nullptr && job.watch->woken) {
        watch = *job.watch;
        watch.woken = [&job, told = false]() mutable {
            const bool end_it = job.watch->woken();
            if (end_it && !told && job.watch->tell) job.watch->tell(job.stop_words);
            told = told || end_it;
            return end_it;
        };
    }
    ChildEnd end = wait_for_child(child, output ? output->read_end() : -1, feeder.pid,
                                  job.printer ? WhenStopped::kContinueIt : WhenStopped::kStopToo,
                                  watch.woken ? &watch : nullptr);
    if (job.printer) end_group(child, kLeftBehindGrace);
    feeder.status = end.companion_status;
    JobOutcome outcome;
    outcome.feed_failure = finish_feeder(feeder);
    if (end.ending_signal != 0) throw ProgramExit{128 + end.ending_signal};
    if (end.wait_error != 0) return failed(Kind::kNotWaitable, end.wait_error);
    // Ended as the user asked: nothing failed, whatever it said or left
    // unread.
    if (end.stopped) {
        JobOutcome stopped;
        stopped.stopped = true;
        return stopped;
    }
    outcome.status = end.status;
    outcome.complaint = std::move(end.output);
    return outcome;
}

}  // namespace

InterpreterSettings current_settings(std::vector<std::string> folders) {
    InterpreterSettings settings;
    if (folders.empty()) folders.push_back(current_folder());
    settings.folders = std::move(folders);
    settings.search_path = search_path_from_environment();
    settings.codeset = nl_langinfo(CODESET);
    for (char** e = environ; *e != nullptr; ++e) settings.environment.emplace_back(*e);
    return settings;
}

DocumentSource course_documents(const InterpreterSettings& settings) {
    return [folders = settings.folders](const std::string& name) {
        return open_document(folders, name);
    };
}

std::string interpret(const std::string& command_line, const InterpreterSettings& settings,
                      const ChildWatch& watch) {
    return interpret(command_line, settings, course_documents(settings), watch);
}

std::string interpret(const std::string& command_line, const InterpreterSettings& settings,
                      const DocumentSource& documents, const ChildWatch& watch) {
    const auto command = parse_command_line(command_line);
    if (!command) return "Cannot run \"" + command_line + "\": not a command cemenu knows";
    const std::string& name = command->document;

    const OpenedDocument document = documents(name);
    if (!document.ok()) {
        if (settings.log != nullptr) settings.log->not_opened(document.error());
        return document.error();
    }
    // The start of the file decides its encoding; the feeder streams the rest.
    FeedPlan feed;
    if (const int error = read_up_to(document.fd(), kEncodingSample, feed.first_part); error != 0) {
        const std::string words =
            "Cannot open " + name + " in " + document.folder() + ": " + std::strerror(error);
        if (settings.log != nullptr) settings.log->not_opened(words);
        return words;
    }
    feed.document_fd = document.fd();
    feed.more_follows = feed.first_part.size() == kEncodingSample;

    if (command->action == ParsedCommand::Action::kBrowse) {
        const ViewerCharset charset = viewer_charset(settings.codeset);
        const std::vector<std::string> environment =
            viewer_environment(settings.environment, charset.less_name, settings.viewer_term);
        feed.charset = charset.name;
        feed.longest_line = kViewerLongestLine;
        feed.page_rules = true;
        Job job{"show",
                "less",
                viewer_arguments(name, settings.viewer_clears),
                false,
                &environment,
                std::move(feed),
                nullptr,
                {}};
        const std::string words =
            outcome_words(run_job(job, settings), job.verb, name, job.program);
        if (settings.log != nullptr && !words.empty()) settings.log->show_failed(words);
        return words;
    }
    // Print spoolers take UTF-8. lp says the request id the deployer finds
    // the job by.
    Job job{"print",      "lp",
            {"-t", name}, true,
            nullptr,      std::move(feed),
            &watch,       "Stopping the printing of " + name + " ..."};
    const JobOutcome outcome = run_job(job, settings);
    const std::string words = outcome_words(outcome, job.verb, name, job.program);
    if (settings.log != nullptr && outcome.stopped) {
        settings.log->print_failed("Printing " + name + " stopped with Esc");
    } else if (settings.log != nullptr && words.empty()) {
        settings.log->print_sent(name, request_id(outcome.complaint));
    } else if (settings.log != nullptr) {
        settings.log->print_failed(words);
    }
    return words;
}

}  // namespace cemenu
