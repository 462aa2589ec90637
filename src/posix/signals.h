// The signals cemenu acts on (ending, resize, stop, continue) reach it only
// while it sleeps waiting for input: they stay blocked the rest of the
// time, and the wait unblocks them atomically (ppoll / sigtimedwait), so
// their handlers never run in the middle of drawing and none slips in
// between a check and a sleep. Crashes and the other deadly signals are
// taken at any moment: their handlers only put the terminal back.
#pragma once

#include <signal.h>

#include <string>

namespace cemenu::signals {

// Installs the handlers and blocks the signals they catch. Must run
// before the terminal's modes change: a crash puts back the modes seen here.
void install();

// The mask to sleep with: the one cemenu started with.
const sigset_t& sleep_mask();
// The signals that end cemenu (TERM, HUP, INT, QUIT).
const sigset_t& ending_signals();

// The ending signal that arrived, 0 if none.
int exit_signal();
// Whether the window changed size since the last call.
bool take_resize();
// Whether someone asked cemenu to stop (SIGTSTP from outside: Ctrl-Z is a
// key) since the last call.
bool take_stop_request();
// Whether cemenu was continued after a stop since the last call.
bool take_continued();
// Called from a wait that took the signal itself (sigtimedwait).
void note(int signal_number);

// What a crash handler writes to the terminal before the crash's default
// action goes on; it also puts back the tty modes install() saw.
void set_crash_restore(std::string terminal_reset);

}  // namespace cemenu::signals
