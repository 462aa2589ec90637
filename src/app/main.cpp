#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "app/course_check.h"
#include "app/deployment_check.h"
#include "app/main_menu.h"
#include "app/session_start.h"
#include "command/command_line.h"
#include "command/course.h"
#include "command/interpreter.h"
#include "command/viewer_settings.h"
#include "model/visible_text.h"
#include "posix/session_log.h"
#include "terminal/terminal.h"

#ifndef CEMENU_VERSION
#define CEMENU_VERSION "unknown"
#endif
// Where the course is looked for after the folder cemenu is started in: the
// publisher's folder, which no install writes, then the sample's.
#ifndef CEMENU_PUBLISHER_COURSE_DIR
#define CEMENU_PUBLISHER_COURSE_DIR ""
#endif
#ifndef CEMENU_SAMPLE_DIR
#define CEMENU_SAMPLE_DIR ""
#endif

namespace {

constexpr const char* kUsage = "usage: cemenu [--help | --version | --check [FOLDER]]";

void print_help() {
    std::printf(
        "%s\n\n"
        "The menu of a self-study course for tax preparers. The course is the\n"
        "first of these folders that holds any of its documents (INSTRUCT.DOC,\n"
        "NEWFED.DOC, ..., TESTS.DOC); every entry reads from that folder only:\n"
        "  1. the folder cemenu is started in\n"
        "  2. %s (the publisher's course; no install writes it)\n"
        "  3. %s (the sample course)\n\n"
        "Keys: a letter picks an entry, Enter runs it, Esc takes the pick back;\n"
        "entry Q quits. Documents are shown with less and printed with lp, both\n"
        "found on PATH.\n\n"
        "  --help     show this text and exit\n"
        "  --version  show the version and exit\n"
        "  --check    check the course, the programs, the printer, the terminal\n"
        "             and the locale as this user gets them; exit 1 on an error\n"
        "  --check FOLDER\n"
        "             check a course folder before it is installed: each document,\n"
        "             its encoding, wide lines, page breaks; exit 1 on an error\n",
        kUsage, CEMENU_PUBLISHER_COURSE_DIR, CEMENU_SAMPLE_DIR);
}

// Only the character set matters here: the texts are the program's own,
// and the clock's formats are numbers. The other categories would cost a
// dozen file reads at every start. False when the environment's locale is
// not installed (the C locale is then in force).
bool set_character_set() {
    return std::setlocale(LC_CTYPE, "") != nullptr;
}

int check_deployment() {
    const bool locale_installed = set_character_set();
    const cemenu::DeploymentReport report = cemenu::report_deployment(cemenu::survey_deployment(
        CEMENU_PUBLISHER_COURSE_DIR, CEMENU_SAMPLE_DIR, locale_installed));
    for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
    return report.status;
}

int check_course_folder(const std::string& folder) {
    set_character_set();
    const cemenu::CheckReport report =
        cemenu::report_course_folder(cemenu::survey_course_folder(folder));
    for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
    return report.status;
}

bool known_option(std::string_view option) {
    return option == "--help" || option == "--version" || option == "--check";
}

using cemenu::visible;

int refuse(const std::string& why) {
    std::fprintf(stderr, "cemenu: %s\n%s\n", visible(why).c_str(), kUsage);
    return 2;
}

// The one option given, or the exit status for a refused command line.
int run_one_option(int argc, char** argv) {
    const std::string_view option = argv[1];
    const auto refused = [](const char* word) {
        return refuse(std::string(word[0] == '-' ? "unknown option" : "unexpected argument") +
                      " \"" + word + "\"");
    };
    if (!known_option(option)) return refused(argv[1]);
    for (int i = 2; i < argc; ++i) {
        if (!known_option(argv[i])) continue;
        return refuse("one option at a time: \"" + std::string(option) + "\" and \"" + argv[i] +
                      "\" were given");
    }
    if (option == "--check" && argc >= 3 && argv[2][0] == '\0') {
        return refuse("--check was given an empty FOLDER: name the course folder to check");
    }
    const bool folder_given = option == "--check" && argc >= 3 && argv[2][0] != '-';
    const int allowed = folder_given ? 3 : 2;
    if (argc > allowed) return refused(argv[allowed]);
    if (folder_given) return check_course_folder(argv[2]);
    if (option == "--help") {
        print_help();
        return 0;
    }
    if (option == "--version") {
        std::printf("cemenu %s\n", CEMENU_VERSION);
        return 0;
    }
    return check_deployment();
}

// As the GNU tools do: output that could not be written (a full disk, a
// closed standard output) is an error, found when it is flushed at the end.
int run_option(int argc, char** argv) {
    int status = run_one_option(argc, argv);
    errno = 0;
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    const int error = errno;
    // Closing a standard output that was closed before is no error when
    // nothing was written to it.
    const bool close_failed = std::fclose(stdout) != 0 && errno != EBADF;
    if (failed || close_failed) {
        std::fprintf(stderr, "cemenu: write error%s%s\n", error != 0 ? ": " : "",
                     error != 0 ? std::strerror(error) : "");
        if (status == 0) status = 1;
    }
    return status;
}

// The terminal given back, the session's end logged and what the user is
// to read said: the exit status.
int end_session(cemenu::Terminal& terminal, cemenu::SessionLog& log,
                const std::function<void()>& log_start, int status) {
    terminal.restore(status != 0);
    log_start();
    // Nobody used the session for TMOUT's seconds: it ended as on a
    // hang-up.
    const long long idle_seconds = terminal.idle_end();
    if (idle_seconds > 0) {
        log.ended_idle(idle_seconds);
    } else {
        log.ended(status);
    }
    // Said once the screen is given back, where the user sees it.
    if (!terminal.notice().empty()) {
        std::fprintf(stderr, "%s\n", cemenu::visible(terminal.notice()).c_str());
    }
    if (!terminal.idle_notice().empty()) {
        std::fprintf(stderr, "cemenu: %s\n", terminal.idle_notice().c_str());
    }
    if (idle_seconds > 0) {
        std::fprintf(stderr, "cemenu: no key for %lld s (TMOUT): the session ended\n",
                     idle_seconds);
        return cemenu::kIdleExitStatus;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return run_option(argc, argv);

    const bool locale_installed = set_character_set();
    cemenu::SessionLog log;
    try {
        cemenu::InterpreterSettings settings;
        cemenu::Terminal terminal(
            [&settings](const std::string& line, const cemenu::ChildWatch& watch) {
                return cemenu::interpret(line, settings, watch);
            },
            [](const std::string& line) { return cemenu::command_uses_terminal(line); });
        // Looked up once the terminal has its first bytes: neither they nor
        // a refusal of the terminal needs the course.
        const cemenu::Course course = cemenu::choose_course(cemenu::course_candidates(
            cemenu::current_folder(), CEMENU_PUBLISHER_COURSE_DIR, CEMENU_SAMPLE_DIR));
        settings = cemenu::current_settings(course.folders);
        settings.log = &log;
        if (!terminal.known_to_terminfo()) settings.viewer_term = cemenu::kViewerTermForUnknown;
        settings.viewer_clears = terminal.viewer_clears();
        const auto log_start = [&] {
            if (!log.has_started()) {
                log.started(cemenu::session_start(terminal, course, locale_installed));
                if (!terminal.idle_notice().empty()) log.setting_ignored(terminal.idle_notice());
            }
        };
        terminal.when_answers_known(log_start);
        // The quit ends cemenu where it is chosen: the menu's frames hold
        // nothing that needs undoing, and unwinding them cost the quit more
        // than all the rest of its work.
        terminal.when_quit([&] { std::exit(end_session(terminal, log, log_start, 0)); });
        try {
            cemenu::run_program(terminal);
        } catch (const cemenu::ProgramExit& exit) {
            return end_session(terminal, log, log_start, exit.status);
        }
    } catch (const cemenu::ProgramExit& exit) {
        log.ended(exit.status);
        return exit.status;  // a signal or a hang-up while the terminal was being taken
    } catch (const cemenu::TerminalError& error) {
        log.refused(error.what());
        std::fprintf(stderr, "%s\n", cemenu::visible(error.what()).c_str());
        return 1;
    } catch (const std::exception& error) {
        log.refused(std::string("cemenu: ") + error.what());
        std::fprintf(stderr, "cemenu: %s\n", cemenu::visible(error.what()).c_str());
        return 1;
    }
}
