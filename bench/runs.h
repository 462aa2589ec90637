// What the benchmark's runs share: how each program is started in the
// pseudo-terminal, and waiting for what it shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "harness/pty_terminal.h"
#include "measure.h"

namespace bench {

inline constexpr const char* kTerm = "xterm-256color";
// A terminal without rep, bce or ech: every cell printed or moved over.
inline constexpr const char* kPlainTerm = "screen";

cemenu::pty::Options base_options(std::vector<std::string> argv, const char* term = kTerm);

// Milliseconds from `start` until `done` holds; -1 if it never does.
double time_until(cemenu::pty::PtyTerminal& t, const std::function<bool()>& done,
                  Clock::time_point start, int limit_ms = 5000);

// False, with the screen on standard error, when `ok` is; `what` says
// what did not happen.
bool check(bool ok, const char* what, const cemenu::pty::PtyTerminal& t);
bool check(double ms, const char* what, const cemenu::pty::PtyTerminal& t);

// Esc while cemenu's menu (or the peer's) asks for confirmation: the
// milliseconds until the menu waits for a letter again; -1, with the
// screen on standard error, if it never does.
double redo_ms(cemenu::pty::PtyTerminal& t);

// cemenu's title and main screen as the emulator shows them, read from
// cemenu itself: what "shown whole" means for cemenu and for the peer on
// its screens (the test curses_peer_tests holds them cell for cell alike).
struct ScreenTexts {
    std::string title;                   // every row, joined by newlines
    std::vector<std::string> main_rows;  // row by row; row 2 holds the clock
    bool title_whole(const cemenu::pty::PtyTerminal& t) const;
    // Every row but the clock's, and the menu waiting for a letter.
    bool main_whole(const cemenu::pty::PtyTerminal& t) const;
};
// False, having said why, when cemenu does not show them.
bool read_screen_texts(ScreenTexts& out);

// dialog and whiptail on their own menu of cemenu's eleven entries.
std::vector<std::string> peer_argv(const std::string& program);
bool peer_painted(const cemenu::pty::PtyTerminal& t);

// The machine's load as a table starts: the load average over the last
// minute and the processors it is shared among, as a line of its own.
void print_load();

// The program in the usual folders; empty when it is not installed.
std::string find_program(const char* name);

}  // namespace bench
