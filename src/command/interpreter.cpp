#include "command/interpreter.h"

#include <langinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "command/command_line.h"
#include "command/course.h"
#include "command/document.h"
#include "command/document_decoder.h"
#include "command/feeder.h"
#include "command/locale_text.h"
#include "command/viewer_settings.h"
#include "model/console.h"
#include "posix/child_wait.h"
#include "posix/hand_over_signals.h"
#include "posix/path_search.h"
#include "posix/pipe.h"
#include "posix/process.h"

namespace cemenu {
namespace {

std::string first_line(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \n");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find('\n', start) - start);
}

struct Job {
    std::string verb;     // "show", "print": for the messages
    std::string program;  // "less", "lp"
    std::vector<std::string> arguments;
    bool capture_output;                          // lp's complaints go into our message
    const std::vector<std::string>* environment;  // null: cemenu's own
    FeedPlan feed;
};

std::string run_job(Job& job, const std::string& name, const InterpreterSettings& settings) {
    const std::string cannot = "Cannot " + job.verb + " " + name + ": ";
    const FoundProgram program = find_on_path(job.program, settings.search_path);
    if (!program.path) {
        // Something of that name that cannot be run, and nothing else: the
        // user can see why.
        if (!program.refused.empty()) {
            return "Cannot start " + program.refused + ": " + std::strerror(program.refused_error);
        }
        return cannot + job.program + " is not installed (not found on PATH)";
    }
    Pipe input;
    if (!input.ok()) return cannot + std::strerror(input.error());
    std::optional<Pipe> output;  // what the printer says, for the failure line
    if (job.capture_output) {
        output.emplace();
        if (!output->ok()) return cannot + std::strerror(output->error());
    }
    std::vector<std::string> argv{*program.path};
    argv.insert(argv.end(), job.arguments.begin(), job.arguments.end());

    StartError start_error;
    const pid_t child = start_child(
        argv, ChildIo{input.read_end(), output ? output->write_end() : -1, job.environment},
        start_error);
    input.close_read();
    if (output) output->close_write();
    if (child < 0) {
        if (start_error.by_exec) {
            return "Cannot start " + *program.path + ": " + std::strerror(start_error.error);
        }
        return cannot + std::strerror(start_error.error);
    }

    // A printer is ended before it sees the end of a document that could
    // not be read whole; a viewer shows what there was.
    if (job.capture_output) job.feed.consumer = child;
    Feeder feeder = start_feeder(job.feed, input.write_end());
    if (feeder.pid < 0) {
        // Killed before its input ends: a printer given nothing prints
        // nothing, a viewer shows nothing that could pass for the document.
        const std::string why = std::strerror(errno);
        end_child(child);
        return cannot + "cannot start reading it: " + why;
    }
    std::string().swap(job.feed.first_part);  // the feeder has its own copy
    input.close_write();
    const ChildEnd end = wait_for_child(child, output ? output->read_end() : -1);
    const std::string feed_failure = finish_feeder(feeder);
    if (end.ending_signal != 0) throw ProgramExit{128 + end.ending_signal};
    if (end.wait_error != 0) {
        return cannot + job.program + " could not be waited for (" + std::strerror(end.wait_error) +
               ")";
    }
    // A document cut short is the cause of whatever the program did with it.
    if (!feed_failure.empty()) return cannot + feed_failure;
    if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) return {};
    std::string message = cannot + job.program + " ended with " + describe_status(end.status);
    const std::string complaint = first_line(end.output);
    if (!complaint.empty()) message += " (" + complaint + ")";
    return message;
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

std::string interpret(const std::string& command_line, const InterpreterSettings& settings) {
    // Ctrl-C and Ctrl-\ on the handed-over terminal are not for cemenu, even
    // before a child runs or when none can be started.
    HandOverSignals hand_over;
    const auto command = parse_command_line(command_line);
    if (!command) return "Cannot run \"" + command_line + "\": not a command cemenu knows";
    const std::string& name = command->document;

    const OpenedDocument document = open_document(settings.folders, name);
    if (!document.ok()) return document.error();
    // The start of the file decides its encoding; the feeder streams the rest.
    FeedPlan feed;
    if (const int error = read_up_to(document.fd(), kEncodingSample, feed.first_part); error != 0) {
        return "Cannot open " + name + " in " + document.folder() + ": " + std::strerror(error);
    }
    feed.document_fd = document.fd();
    feed.more_follows = feed.first_part.size() == kEncodingSample;

    if (command->action == ParsedCommand::Action::kBrowse) {
        const ViewerCharset charset = viewer_charset(settings.codeset);
        const std::vector<std::string> environment =
            viewer_environment(settings.environment, charset.less_name);
        feed.charset = charset.name;
        feed.longest_line = kViewerLongestLine;
        Job job{"show", "less", viewer_arguments(name), false, &environment, std::move(feed)};
        return run_job(job, name, settings);
    }
    // Print spoolers take UTF-8.
    Job job{"print", "lp", {"-s", "-t", name}, true, nullptr, std::move(feed)};
    return run_job(job, name, settings);
}

}  // namespace cemenu
