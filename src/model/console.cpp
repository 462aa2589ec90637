#include "model/console.h"

#include "model/failure_notice.h"

namespace cemenu {

void Console::RUNCOMMAND(std::string_view command_line) {
    const std::string failure = run_command(command_line);
    if (!failure.empty()) show_failure(*this, failure);
}

}  // namespace cemenu
