#include <clocale>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/main_menu.h"
#include "command/interpreter.h"
#include "terminal/terminal.h"

#ifndef CEMENU_VERSION
#define CEMENU_VERSION "unknown"
#endif
// Where the course is installed: documents not in the current folder are
// looked up there.
#ifndef CEMENU_COURSE_DIR
#define CEMENU_COURSE_DIR ""
#endif

namespace {

constexpr const char* kUsage = "usage: cemenu [--help | --version]";

void print_help() {
    std::printf(
        "%s\n\n"
        "The menu of a self-study course for tax preparers. The course documents\n"
        "(INSTRUCT.DOC, NEWFED.DOC, ..., TESTS.DOC) are looked up in the current\n"
        "folder, then in %s.\n\n"
        "Keys: a letter picks an entry, Enter runs it, Esc takes the pick back;\n"
        "entry Q quits. Documents are shown with less and printed with lp, both\n"
        "found on PATH.\n\n"
        "  --help     show this text and exit\n"
        "  --version  show the version and exit\n",
        kUsage, *CEMENU_COURSE_DIR != '\0' ? CEMENU_COURSE_DIR : "no other folder");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string_view arg = argv[1];
        if (argc == 2 && arg == "--help") {
            print_help();
            return 0;
        }
        if (argc == 2 && arg == "--version") {
            std::printf("cemenu %s\n", CEMENU_VERSION);
            return 0;
        }
        std::fprintf(stderr, "cemenu: takes no arguments\n%s\n", kUsage);
        return 2;
    }

    // Only the character set matters here: the texts are the program's
    // own, and the clock's formats are numbers. The other categories
    // would cost a dozen file reads at every start.
    std::setlocale(LC_CTYPE, "");
    try {
        const cemenu::InterpreterSettings settings = cemenu::current_settings(CEMENU_COURSE_DIR);
        cemenu::Terminal terminal(
            [&settings](const std::string& line) { return cemenu::interpret(line, settings); });
        try {
            cemenu::run_program(terminal);
        } catch (const cemenu::ProgramExit& exit) {
            terminal.restore(exit.status != 0);
            // Said once the screen is given back, where the user sees it.
            if (!terminal.notice().empty()) std::fprintf(stderr, "%s\n", terminal.notice().c_str());
            return exit.status;
        }
    } catch (const cemenu::TerminalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cemenu: %s\n", error.what());
        return 1;
    }
}
