// The console every routine draws on and reads keys from: an 80x25 text
// screen in PC colours, the keyboard, the speaker, the clock and the
// command interpreter. Positions are 1-based, row first.
#pragma once

#include <string>
#include <string_view>

namespace cemenu {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// Thrown by ENDPROGRAM (and by the terminal when it must end): unwinds to
// main, which restores the terminal and exits with `status`.
struct ProgramExit {
    int status;
};

class Console {
public:
    virtual ~Console() = default;

    virtual void SETPOS(int row, int col) = 0;
    virtual void SETCOLORS(int foreground, int background) = 0;
    // Text is code page 437: one byte a cell.
    virtual void PUTTEXT(std::string_view text) = 0;
    virtual void PUTLINE(std::string_view text) = 0;
    virtual void CLEARSCREEN() = 0;
    virtual void SETCURSOR(bool visible) = 0;
    virtual int CURCOL() = 0;

    // Returns at once: empty when no key waits, else the oldest key.
    virtual std::string POLLKEY() = 0;
    // Sleeps until POLLKEY may have something; wait loops call it when
    // POLLKEY came back empty, so that waiting costs no CPU.
    virtual void AWAITKEY() = 0;

    virtual void SOUNDBEEP() = 0;
    virtual std::string DATETEXT() = 0;
    virtual std::string TIMETEXT() = 0;
    // Runs the command line: an empty text when it succeeded, else the one
    // line that tells the user what failed, for the caller to show.
    [[nodiscard]] std::string RUNCOMMAND(std::string_view command_line);
    [[noreturn]] void ENDPROGRAM() {
        end_program();
        throw ProgramExit{0};
    }

protected:
    // Runs a command line: an empty text when it succeeded, else the one
    // line that tells the user what failed.
    virtual std::string run_command(std::string_view command_line) = 0;
    // What a console does before the program ends (the terminal flushes).
    // It may end the process there and then (the terminal's quit does), so
    // nothing between main and ENDPROGRAM may hold what must be undone.
    virtual void end_program() {}
};

// Waits for the next key and returns it: polls, and sleeps between polls.
inline std::string next_key(Console& console) {
    for (;;) {
        std::string key = console.POLLKEY();
        if (!key.empty()) return key;
        console.AWAITKEY();
    }
}

}  // namespace cemenu
