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
    const auto program = find_on_path(job.program, settings.search_path);
    if (!program) {
        return "Cannot " + job.verb + " " + name + ": " + job.program +
               " is not installed (not found on PATH)";
    }
    Pipe input;
    Pipe output;
    if (!input.ok() || (job.capture_output && !output.ok())) {
        return "Cannot " + job.verb + " " + name + ": " + std::strerror(errno);
    }
    std::vector<std::string> argv{*program};
    argv.insert(argv.end(), job.arguments.begin(), job.arguments.end());

    std::string error;
    const pid_t child = start_child(
        argv, ChildIo{input.read_end(), job.capture_output ? output.write_end() : -1}, error);
    input.close_read();
    output.close_write();
    if (child < 0) return "Cannot start " + *program + ": " + error;

    const pid_t feeder = start_feeder(input.write_end(), text);
    input.close_write();
    const ChildEnd end = wait_for_child(child);
    end_child(feeder);
    if (end.ending_signal != 0) throw ProgramExit{128 + end.ending_signal};
    const int status = end.status;
    const std::string complaint = output.ok() ? first_line(read_all(output.read_end())) : "";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::string message = "Cannot " + job.verb + " " + name + ": " + job.program + " ended with " +
                          describe_status(status);
    if (!complaint.empty()) message += " (" + complaint + ")";
    return message;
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
