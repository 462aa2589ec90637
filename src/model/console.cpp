/*
 * Passes the public RUNCOMMAND on to the run_command of the concrete console.
 */
#include "model/console.h"

namespace cemenu {

std::string Console::RUNCOMMAND(std::string_view command_line) {
    return run_command(command_line);
}

}  // namespace cemenu
