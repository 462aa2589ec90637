// The console on a real terminal, through ncursesw. The cell model is the
// truth; curses only sees it when cemenu is about to wait for a key or hand
// the terminal to another program, so every change goes out in one refresh.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/key_reader.h"
#include "model/screen_console.h"
#include "terminal/painter.h"

struct screen;  // curses' SCREEN

namespace cemenu {

// The terminal cannot be used; the message says why ("cemenu: ...").
struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What RUNCOMMAND does with a command line once the terminal is released.
// Returns an empty text on success, else the one line that tells the user
// what failed.
using CommandInterpreter = std::function<std::string(const std::string& command_line)>;

class Terminal : public ScreenConsole {
public:
    // Takes over the terminal. Throws TerminalError before writing anything
    // when standard input and output are not a usable terminal.
    explicit Terminal(CommandInterpreter interpreter);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    std::string POLLKEY() override;
    void AWAITKEY() override;
    void SOUNDBEEP() override;
    std::string DATETEXT() override;
    std::string TIMETEXT() override;
    void RUNCOMMAND(std::string_view command_line) override;

    // Puts the terminal back as it was found; safe to call twice.
    void restore();

protected:
    void end_program() override { flush(); }

private:
    using Clock = std::chrono::steady_clock;

    void flush();
    void read_input();
    void handle_events();
    void resize();
    // Gives the terminal to a child program and takes it back afterwards,
    // whatever state the child left it in.
    void release();
    void reclaim();
    [[noreturn]] void hang_up();

    CommandInterpreter interpreter_;
    KeyReader reader_;
    Painter painter_;
    std::optional<Clock::time_point> pending_since_;
    std::chrono::milliseconds escape_delay_;
    std::string keypad_on_;
    ::screen* curses_ = nullptr;
    long pending_beeps_ = 0;
    bool active_ = false;
};

}  // namespace cemenu
