// What cemenu's screens look like from the terminal's side: the tests and
// the benchmark wait for these.
#pragma once

#include <string>

#include "harness/pty_terminal.h"

namespace cemenu::pty {

// Keys as an xterm sends them once cemenu has turned on application
// cursor keys.
inline const std::string kUp = "\x1bOA";
inline const std::string kDown = "\x1bOB";
inline const std::string kF1 = "\x1bOP";
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";

inline constexpr int kBlue = 4;  // ANSI

inline bool title_shown(const PtyTerminal& t) {
    return t.text_at(24, 29, 24) == " Press any key to start " && t.cursor_row() == 25;
}

inline bool menu_waiting(const PtyTerminal& t) {
    return t.text_at(20, 20, 37) == " A  B  C  D  E  F  G  H  I  J  Q  -> " && t.cursor_visible() &&
           t.cursor_row() == 20 && t.cursor_col() == 57;
}

inline bool confirming(const PtyTerminal& t, const std::string& letter) {
    return t.text_at(20, 57, 1) == letter &&
           t.text_at(22, 23, 34) == "<Enter> to confirm; <Esc> to redo." && !t.cursor_visible();
}

inline bool main_screen_whole(const PtyTerminal& t) {
    return t.text_at(2, 27, 30) == "VEL-DOR CE  - 1995 Version 3.0" &&
           t.text_at(23, 23, 35) == "ONLY TAKE 1 OF THE 3 TESTS TO PASS!" && menu_waiting(t);
}

// The main screen painted again after a command, in output written since
// `since`: the screen the emulator shows may still be the one from before
// the command when the program's newest output has not been read yet.
inline bool main_screen_back(const PtyTerminal& t, std::size_t since) {
    return t.output().find("VEL-DOR", since) != std::string::npos && main_screen_whole(t);
}

}  // namespace cemenu::pty
