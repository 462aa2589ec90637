// The signals cemenu acts on (ending, resize, stop, continue) reach it only
// while it sleeps waiting for input: they stay blocked the rest of the
// time, and the wait unblocks them atomically (ppoll / sigtimedwait), so
// their handlers never run in the middle of drawing and none slips in
// between a check and a sleep. Crashes are taken at any moment; the other
// deadly signals from the moment the first bytes are out (until then they
// are held, and one that came is taken then): their handlers only put the
// terminal back.
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace cemenu::signals {

// The signals that end cemenu cleanly, caught and turned into an exit.
// While a child has the terminal only the first two (TERM, HUP) are
// cemenu's: INT and QUIT come from the keys, for the child.
inline constexpr std::array<int, 4> kEnding = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
inline constexpr std::size_t kEndingNotFromTheKeys = 2;  // TERM and HUP: first in kEnding

// Catches `sig`, one of kEnding, as install() does: noted for
// exit_signal(). The action it had goes into `old` if given.
void catch_ending(int sig, struct sigaction* old = nullptr);

// Installs the handlers and blocks the signals they catch. Must run
// before the terminal's modes change: a crash puts back the modes seen
// here, on `terminal_fd`, the descriptor everything else uses too. The
// ending signals' and the faults' handlers go in here; every other signal
// that would end cemenu is held, blocked in the waits too, until
// install_held(), and so are those taken between frames (resize, stop,
// continue), which only a sleep lets in.
void install(int terminal_fd);

// Puts in the handlers install() held back, and lets their signals in: one
// that came meanwhile puts the terminal back now, as it would have then.
// Before the first sleep, and before any other handler goes in for one of
// them (the idle watch's).
void install_held();

// The mask to sleep with: the one cemenu started with.
const sigset_t& sleep_mask();
// The mask while waiting for a terminal to take output: only the ending
// signals come in, so a terminal that never reads cannot keep cemenu from
// ending, and nothing else runs in the middle of a frame.
const sigset_t& output_wait_mask();

// The ending signal that arrived, 0 if none.
int exit_signal();
// Whether the window changed size since the last call.
bool take_resize();
// Whether someone asked cemenu to stop (SIGTSTP, SIGTTIN or SIGTTOU from
// outside: Ctrl-Z is a key) since the last call.
bool take_stop_request();
// Whether cemenu was continued after a stop since the last call.
bool take_continued();
// Whether any of the above came and was not taken yet: a wait that began
// now would not see it.
bool event_waiting();
// Called from a wait that took the signal itself (sigtimedwait).
void note(int signal_number);
// Lets `signal_number` in while cemenu sleeps or waits for output too,
// even if it was blocked when cemenu started (the idle watch's timer).
void let_in_while_waiting(int signal_number);

// How long the crash restore may be.
inline constexpr std::size_t kCrashRestoreRoom = 1024;

// What a crash handler writes to the terminal before the crash's default
// action goes on; it also puts back the tty modes install() saw. Longer
// than kCrashRestoreRoom, nothing is kept: a cut sequence would leave the
// terminal waiting for its end.
void set_crash_restore(std::string_view terminal_reset);

}  // namespace cemenu::signals
