#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/deployment_check.h"
#include "app/main_menu.h"
#include "command/command_line.h"
#include "command/course.h"
#include "command/interpreter.h"
#include "command/viewer_settings.h"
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

constexpr const char* kUsage = "usage: cemenu [--help | --version | --check]";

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
        "  --check    check the course, the programs, the printer and the terminal;\n"
        "             exit 1 if a document cannot be read or less is not found\n",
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

// The one option given, or the exit status for a refused command line.
int run_option(int argc, char** argv) {
    const std::string_view option = argv[1];
    const bool known = option == "--help" || option == "--version" || option == "--check";
    if (!known || argc > 2) {
        const char* refused = known ? argv[2] : argv[1];
        std::fprintf(stderr, "cemenu: %s \"%s\"\n%s\n",
                     refused[0] == '-' ? "unknown option" : "unexpected argument", refused, kUsage);
        return 2;
    }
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

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return run_option(argc, argv);

    set_character_set();
    try {
        const cemenu::Course course = cemenu::choose_course(cemenu::course_candidates(
            cemenu::current_folder(), CEMENU_PUBLISHER_COURSE_DIR, CEMENU_SAMPLE_DIR));
        cemenu::InterpreterSettings settings = cemenu::current_settings(course.folders);
        cemenu::Terminal terminal(
            [&settings](const std::string& line) { return cemenu::interpret(line, settings); },
            [](const std::string& line) { return cemenu::command_uses_terminal(line); });
        if (!terminal.known_to_terminfo()) settings.viewer_term = cemenu::kViewerTermForUnknown;
        try {
            cemenu::run_program(terminal);
        } catch (const cemenu::ProgramExit& exit) {
            terminal.restore(exit.status != 0);
            // Said once the screen is given back, where the user sees it.
            if (!terminal.notice().empty()) std::fprintf(stderr, "%s\n", terminal.notice().c_str());
            return exit.status;
        }
    } catch (const cemenu::ProgramExit& exit) {
        return exit.status;  // a signal or a hang-up while the terminal was being taken
    } catch (const cemenu::TerminalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cemenu: %s\n", error.what());
        return 1;
    }
}
