/*
 * Splits a command line into words and accepts it only in one of two shapes, from which it also
 * tells whether the command needs the terminal.
 */
#include "command/command_line.h"

#include <vector>

#include "model/text.h"

namespace cemenu {
namespace {

// Only the space separates words, so a tab stays inside one. Runs of spaces, and spaces at either
// end, give no empty words.
std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

// The explicit length 2 keeps the NUL in the set searched for; without it the set would end at the
// slash.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

}  // namespace

std::optional<ParsedCommand> parse_command_line(std::string_view line) {
    const std::vector<std::string> words = words_of(line);
    if (words.size() == 2 && ascii_upper(words[0]) == "BROWSE" && plain_name(words[1])) {
        return ParsedCommand{ParsedCommand::Action::kBrowse, words[1]};
    }
    // The redirection must be one word: "TYPE TESTS.DOC > PRN" splits into four and is refused.
    if (words.size() == 3 && ascii_upper(words[0]) == "TYPE" && ascii_upper(words[2]) == ">PRN" &&
        plain_name(words[1])) {
        return ParsedCommand{ParsedCommand::Action::kPrint, words[1]};
    }
    return std::nullopt;
}

bool command_uses_terminal(std::string_view line) {
    const auto command = parse_command_line(line);
    return !command || command->action != ParsedCommand::Action::kPrint;
}

}  // namespace cemenu
