// How cemenu runs less: its own options and a cleaned environment, so that
// neither the user's settings nor their key files decide how a document is
// shown, and the viewer offers no way out of cemenu (its secure mode).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cemenu {

// Lines longer than this are broken before the viewer gets them: it counts
// lines for its prompt, and reads a whole line before it shows any of it.
// No course document comes near it; a file of one endless line (a sparse
// file) still shows at once.
inline constexpr std::size_t kViewerLongestLine = 4096;

// The viewer's terminal type where terminfo does not know the user's: less
// would be a dumb terminal (a warning to press Return, no paging keys).
// The terminals whose entries servers lack (kitty, foot, alacritty,
// wezterm) are xterm's kin, and xterm's entry is in every ncurses install.
inline constexpr const char* kViewerTermForUnknown = "xterm";

// less's options: paint from the top (`clears`: by clearing the screen
// first; else the screen is clean and the cursor at the top already),
// cemenu's prompt in every prompt style, with the line the reader is at
// and, once the end has been read, how far through the document that is.
std::vector<std::string> viewer_arguments(const std::string& document_name, bool clears = true);

// `environment` ("NAME=value" entries) without anything less would read as
// settings, plus cemenu's: secure mode, no history file, no key files, and
// `less_charset`, the character set cemenu sends; with `term` in place of
// TERM unless it is empty.
std::vector<std::string> viewer_environment(const std::vector<std::string>& environment,
                                            const std::string& less_charset,
                                            const std::string& term = {});

}  // namespace cemenu
