// Bytes a screen: cemenu and the curses peer on the same screens, dialog
// and whiptail on their own menu, on each kind of terminal, against the
// fewest bytes under the rules that terminal allows; prints the table.
#pragma once

#include <string>

#include "screen_bounds.h"

namespace bench {

// False if a run went wrong. `cemenu_title` gets the bytes cemenu sent
// for its title on a terminal that answers and draws REP.
bool run_bytes_table(ScreenBounds& bounds, std::string& cemenu_title);

// The same title bytes alone, without the table: false if the title did
// not show.
bool read_cemenu_title(std::string& cemenu_title);

// Every frame of one pass through the screens (title, main screen, a
// refused key, a pick, a key while confirming, Esc, Q, the quit), cemenu
// against the peer, on each kind of terminal; prints the table. False if
// a run went wrong.
bool run_frames_table();

}  // namespace bench
