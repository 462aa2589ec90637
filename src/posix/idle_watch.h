// Ends a session nobody uses: once no key has come for the time TMOUT
// gives, cemenu ends as on a hang-up (the program it started is ended, the
// terminal given back). While cemenu reads the keys it knows when the last
// came; while another program reads them (the viewer) the terminal's own
// last-input time says. Without a time to wait, nothing is set up at all:
// no timer, no signal.
//
// One timer, checked only when it expires: a key costs a clock reading,
// never a system call. The check runs in a SIGALRM handler, which is never
// blocked; when the session is idle it raises SIGHUP, which the waits that
// end cemenu already take, only while they sleep.
#pragma once

#include "posix/idle_timeout.h"

namespace cemenu::idle_watch {

// Starts watching keys on the terminal `terminal_fd`; does nothing when
// `timeout` never ends. False, with errno set, when no timer could be set:
// the session then never ends by itself.
bool start(const IdleTimeout& timeout, int terminal_fd);

// A key came, read by cemenu.
void note_key();

// While one lives, another program reads the keys.
class KeysLent {
public:
    KeysLent();
    ~KeysLent();
    KeysLent(const KeysLent&) = delete;
    KeysLent& operator=(const KeysLent&) = delete;
};

// Whether cemenu is ending because nobody used the session.
bool ended();
// The time it waited, as TMOUT gave it; zero when it does not watch.
std::chrono::seconds timeout();

}  // namespace cemenu::idle_watch
