#include "command/interpreter.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "command/command_line.h"
#include "command/document.h"
#include "model/console.h"
#include "posix/child_wait.h"
#include "posix/hand_over_signals.h"
#include "posix/path_search.h"
#include "posix/pipe.h"
#include "posix/process.h"

namespace cemenu {
namespace {

// less's prompt takes ? : . % \ as its own: a backslash makes them plain.
std::string prompt_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr("?:.%\\", c) != nullptr) out += '\\';
        out += c;
    }
    return out;
}

std::string first_line(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \n");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find('\n', start) - start);
}

std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

struct Job {
    std::string verb;     // "show", "print": for the messages
    std::string program;  // "less", "lp"
    std::vector<std::string> arguments;
    bool capture_output;  // lp's complaints go into our message
};

std::string run_job(const Job& job, const std::string& name, const std::string& text,
                    const InterpreterSettings& settings) {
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
    Pipe output;
    if (!input.ok()) return cannot + std::strerror(input.error());
    if (job.capture_output && !output.ok()) return cannot + std::strerror(output.error());
    std::vector<std::string> argv{*program.path};
    argv.insert(argv.end(), job.arguments.begin(), job.arguments.end());

    StartError start_error;
    const pid_t child = start_child(
        argv, ChildIo{input.read_end(), job.capture_output ? output.write_end() : -1}, start_error);
    input.close_read();
    output.close_write();
    if (child < 0) {
        if (start_error.by_exec) {
            return "Cannot start " + *program.path + ": " + std::strerror(start_error.error);
        }
        return cannot + std::strerror(start_error.error);
    }

    const pid_t feeder = start_feeder(input.write_end(), text);
    const int feeder_start_error = errno;
    if (feeder < 0) {
        // Killed before its input ends: a printer given nothing prints
        // nothing, a viewer shows nothing that could pass for the document.
        end_child(child);
        return cannot + std::strerror(feeder_start_error);
    }
    input.close_write();
    const ChildEnd end = wait_for_child(child, job.capture_output ? output.read_end() : -1);
    const bool succeeded =
        end.wait_error == 0 && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
    const int fed_error = succeeded && end.ending_signal == 0 ? finish_feeder(feeder) : 0;
    if (!succeeded || end.ending_signal != 0) end_child(feeder);
    if (end.ending_signal != 0) throw ProgramExit{128 + end.ending_signal};
    if (end.wait_error != 0) {
        return cannot + job.program + " could not be waited for (" + std::strerror(end.wait_error) +
               ")";
    }
    if (!succeeded) {
        std::string message = cannot + job.program + " ended with " + describe_status(end.status);
        const std::string complaint = first_line(end.output);
        if (!complaint.empty()) message += " (" + complaint + ")";
        return message;
    }
    if (fed_error != 0) {
        return cannot + "the document could not be sent in full (" + std::strerror(fed_error) + ")";
    }
    return {};
}

}  // namespace

InterpreterSettings current_settings() {
    InterpreterSettings settings;
    char folder[PATH_MAX];
    settings.folder = getcwd(folder, sizeof folder) != nullptr ? folder : ".";
    settings.search_path = search_path_from_environment();
    return settings;
}

std::string interpret(const std::string& command_line, const InterpreterSettings& settings) {
    // Ctrl-C and Ctrl-\ on the handed-over terminal are not for cemenu, even
    // before a child runs or when none can be started.
    HandOverSignals hand_over;
    const auto command = parse_command_line(command_line);
    if (!command) return "Cannot run \"" + command_line + "\": not a command cemenu knows";
    const std::string& name = command->document;

    const auto path = find_document(settings.folder, name);
    if (!path) return "Cannot open " + name + ": no such file in " + settings.folder;
    const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "Cannot open " + name + " in " + settings.folder + ": " + std::strerror(errno);
    }
    const std::string text = decode_document(read_all(fd));
    close(fd);

    if (command->action == ParsedCommand::Action::kBrowse) {
        // -c paints from the top line down: less would otherwise start where
        // the shell's cursor stood, halfway down an empty screen.
        const std::string prompt = prompt_text(name + " - q returns to the menu");
        return run_job({"show", "less", {"-c", "-Ps" + prompt, "-Pm" + prompt}, false}, name, text,
                       settings);
    }
    return run_job({"print", "lp", {"-s", "-t", name}, true}, name, text, settings);
}

}  // namespace cemenu
