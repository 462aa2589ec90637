#include <clocale>
#include <cstdio>
#include <cstring>

#include "app/main_menu.h"
#include "command/interpreter.h"
#include "console/terminal.h"

int main() {
    std::setlocale(LC_ALL, "");
    try {
        const cemenu::InterpreterSettings settings = cemenu::current_settings();
        cemenu::Terminal terminal([&settings](const std::string& line) {
            return cemenu::interpret(line, settings);
        });
        try {
            cemenu::run_program(terminal);
        } catch (const cemenu::ProgramExit& exit) {
            terminal.restore();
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
