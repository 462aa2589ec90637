// The console on a real terminal. The cell model is the truth; the
// terminal sees it only when cemenu is about to wait for a key or lend
// the terminal to another program, so every change goes out in one frame.
// Built from parts that each own one thing: the terminal's type, its
// modes, its input, and the writer that knows what it shows.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/key_reader.h"
#include "model/screen_console.h"
#include "posix/child_wait.h"
#include "terminal/answers_due.h"
#include "terminal/frame_writer.h"
#include "terminal/terminal_modes.h"
#include "terminal/terminal_type.h"
#include "terminal/tty_input.h"
#include "terminal/tty_output.h"

namespace cemenu {

// What RUNCOMMAND does with a command line while the terminal is lent, or
// while cemenu keeps it (the printer): then `watch` says what the terminal
// is watched for meanwhile. Returns an empty text on success, else the one
// line that tells the user what failed.
using CommandInterpreter =
    std::function<std::string(const std::string& command_line, const ChildWatch& watch)>;

// Whether the program of a command line shows anything on the terminal. One
// that does not (the printer) runs while cemenu keeps the terminal: the
// screen stays as cemenu last drew it (drawn again when the window changes
// size), Esc ends the program, and other keys typed meanwhile (Ctrl-C and
// Ctrl-Z too, as ever in cemenu) are dropped.
using UsesTerminal = std::function<bool(const std::string& command_line)>;

// The exit status after a session nobody used ended: 128 + SIGALRM, as
// bash's `read -t` reports its time running out.
inline constexpr int kIdleExitStatus = 142;

class Terminal : public ScreenConsole {
public:
    // Takes over the terminal and asks it what it does. Throws
    // TerminalError before writing anything when standard input and output
    // are not a usable terminal or it does not take raw input mode; a
    // signal or a hang-up meanwhile throws ProgramExit. Without
    // `uses_terminal`, every command is lent the terminal.
    explicit Terminal(CommandInterpreter interpreter, UsesTerminal uses_terminal = nullptr);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    std::string POLLKEY() override;
    void AWAITKEY() override;
    void SOUNDBEEP() override;
    std::string DATETEXT() override;
    std::string TIMETEXT() override;

    // Puts the terminal back as it was found; safe to call twice. Ending on
    // a signal, it does only what needs no waiting.
    void restore(bool ending = false);

    // What to tell the user on standard error once the screen is given
    // back; empty when there is nothing to tell.
    const std::string& notice() const { return type_.notice(); }

    // False when terminfo does not know TERM and the screens are drawn
    // for a plain ANSI terminal.
    bool known_to_terminfo() const { return type_.known_to_terminfo(); }

    // Whether the viewer is to clear the screen itself; where not, it is
    // handed a clean one.
    bool viewer_clears() const { return type_.capabilities().quirks.viewer_clears; }

    // When cemenu ended because no key came for as long as TMOUT says (it
    // ended as on a hang-up, exit status kIdleExitStatus), those seconds;
    // else 0.
    long long idle_end() const;
    // When TMOUT is set but is not a number of seconds, what to tell the
    // user and the session log (the session then never ends for
    // idleness); else empty.
    const std::string& idle_notice() const { return idle_notice_; }

    // What the terminal has shown so far, and what cemenu trusts it with.
    const FarEnd& far_end() const { return type_.far_end(); }
    const Quirks& quirks() const { return type_.capabilities().quirks; }
    // `told` runs once, as soon as the first frame is out and what the
    // terminal shows is known: its last answer came, its time ran out, or
    // nothing was asked.
    void when_answers_known(std::function<void()> told) { answers_known_ = std::move(told); }
    // `quit` runs when the quit entry is chosen, where it is chosen: it is
    // to end the process there. Without it, or when it returns, the quit
    // unwinds to main as ProgramExit{0}.
    void when_quit(std::function<void()> quit) { quit_ = std::move(quit); }

protected:
    std::string run_command(std::string_view command_line) override;
    // The quit: nothing is painted that the terminal would throw away
    // (see restore).
    void end_program() override {
        quitting_ = true;
        if (quit_) quit_();
    }

private:
    void flush();
    bool while_kept();
    void tell(const std::string& words);
    void draw();
    const WindowPicture& current_picture();
    void send(const std::string& bytes);
    Written write_out(const std::string& bytes);
    void ask_terminal();
    void wait_for_answers(KeyReader::Clock::time_point until);
    void wait_for_last_answer();
    void hear_answers();
    void tell_if_answers_known();
    void prepare_first_wait();
    void handle_events();
    void read_window_size();
    void stop();
    void take_back();
    void wait_for_foreground();
    void start_idle_watch();
    [[noreturn]] void hang_up();
    bool window_too_small() const;

    CommandInterpreter interpreter_;
    UsesTerminal uses_terminal_;
    TerminalType type_;
    TtyOutput output_;
    TerminalModes modes_;
    TtyInput input_;
    KeyReader reader_;
    FrameWriter writer_;
    int rows_ = kRows;
    int cols_ = kCols;
    bool beep_due_ = false;
    // The last frame's picture and the screen it was made from: a key
    // changes a row or two, and only those are worked out again.
    std::optional<WindowPicture> picture_;
    Screen pictured_screen_;
    int pictured_colours_ = 0;
    std::optional<BlockRows> changed_rows_;  // since the last frame, where known
    AnswersDue answers_;
    bool hung_up_ = false;
    std::string idle_notice_;
    bool quitting_ = false;
    bool first_frame_out_ = false;
    // The writer has made, while cemenu waited for the first key, what
    // the first big change would make first.
    bool first_wait_prepared_ = false;
    std::function<void()> answers_known_;
    std::function<void()> quit_;
};

}  // namespace cemenu
