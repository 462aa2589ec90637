// How cemenu runs less: its own options and a cleaned environment, so that
// neither the user's settings nor their key files decide how a document is
// shown, and the viewer offers no way out of cemenu (its secure mode).
#pragma once

#include <string>
#include <vector>

namespace cemenu {

// less's options: paint from the top, keep no line numbers, cemenu's prompt
// in every prompt style.
std::vector<std::string> viewer_arguments(const std::string& document_name);

// `environment` ("NAME=value" entries) without anything less would read as
// settings, plus cemenu's: secure mode, no history file, no key files, and
// `less_charset`, the character set cemenu sends.
std::vector<std::string> viewer_environment(const std::vector<std::string>& environment,
                                            const std::string& less_charset);

}  // namespace cemenu
