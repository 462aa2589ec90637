// Runs a program on a pseudo-terminal and reads its screen back through
// libvterm, cell by cell: glyph, colours, attributes and cursor, the way a
// user's terminal would show them.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness/repeat_filter.h"

struct VTerm;
struct VTermScreen;

namespace cemenu::pty {

struct Options {
    std::vector<std::string> argv;
    int rows = 25;
    int cols = 80;
    std::string folder;                      // empty: the current one
    std::map<std::string, std::string> env;  // added to (or, empty, removed from) a small base
    // A terminal that ignores REP (as mosh does) instead of drawing it.
    bool ignores_repeat = false;
    // How long the terminal takes to answer a question (a cursor position
    // request, device attributes); -1: it never answers.
    int answer_delay_ms = 0;
    // An answer sent in pieces of this many bytes (0: whole), each piece
    // this long after the one before, as over a slow or bursty link.
    int answer_piece_bytes = 0;
    int answer_piece_gap_ms = 0;
    // Every answer sent twice.
    bool answers_twice = false;
    // Typed in the same write as the terminal's first cursor position
    // answer, so that the program reads both at once.
    std::string typed_with_answers;
    // What the terminal says to a request for its secondary device
    // attributes instead of libvterm's own (GNU screen: ESC [ > 83 ; ...).
    std::string secondary_attributes;
    // The theme: what the terminal shows for its default colours, as
    // palette indexes (-1: read as the default, whatever it shows). A light
    // one is black on white (0, 15), as xterm's own.
    int default_foreground = -1;
    int default_background = -1;
    // Erasing keeps the current background only, the text colour going
    // back to the default (as alacritty); libvterm keeps both.
    bool erase_keeps_only_background = false;
    // A terminal without an alternate screen (GNU screen with altscreen
    // off, emacs' terminal): smcup and rmcup change nothing.
    bool alternate_screen = true;
};

struct CellView {
    std::string glyph;  // UTF-8; " " for an empty cell
    int foreground;     // palette index, -1 for the default colour
    int background;
    bool bold;
    bool reverse;
};

class PtyTerminal {
public:
    using Clock = std::chrono::steady_clock;

    explicit PtyTerminal(const Options& options);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Types `bytes`; behind the rest of an answer the terminal has begun
    // to send, if any.
    void send(const std::string& bytes);
    // Reads what the program wrote for up to `ms`; returns at the first
    // output (or at once with ms 0). False once the terminal is closed.
    bool pump(int ms);
    // Pumps until `done` holds or `ms` pass; true if it held.
    bool wait_until(const std::function<bool()>& done, int ms = 10000);
    // Pumps until nothing has been written for `quiet_ms`.
    void settle(int quiet_ms = 60, int max_ms = 3000);

    std::string row_text(int row) const;  // 1-based, UTF-8, 'cols' cells
    std::string text_at(int row, int col, int length) const;
    CellView cell(int row, int col) const;
    int cursor_row() const;
    int cursor_col() const;
    bool cursor_visible() const { return cursor_visible_; }
    int bells() const { return bells_; }
    bool alternate_screen() const { return alt_screen_; }
    // The mouse reports the program asked for (0: none).
    int mouse_mode() const { return mouse_mode_; }
    std::string screen_text() const;  // all rows joined by newlines

    void resize(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    pid_t pid() const { return pid_; }
    // Our end, to wait on many terminals at once (poll) before pumping
    // those that have output; -1 once hung up.
    int fd() const { return master_; }
    // The wait status once the program has ended, or -1 after `ms`.
    int wait_exit(int ms = 3000);
    bool exited() const { return exited_; }
    // Closes our end: the program's terminal hangs up.
    void hang_up();

    const std::string& output() const { return output_; }
    std::size_t output_size() const { return output_.size(); }
    // The terminal's modes as the program's side sees them, now and as they
    // were before the program started.
    struct termios modes() const;
    // Sets the terminal's modes, as a shell does when it takes it back.
    void set_modes(const struct termios& modes);
    // Shows `bytes` as if another program had written them.
    void scribble(const std::string& bytes) { feed(bytes.data(), bytes.size()); }
    const struct termios& initial_modes() const { return initial_modes_; }

    // What the terminal answered the program so far.
    const std::string& answers() const { return answered_; }

private:
    void feed(const char* bytes, std::size_t n);
    void show(const std::string& bytes);
    int theme_colour(int index, bool foreground) const;
    void answer(const char* bytes, std::size_t n);
    void send_due_answers();
    void type_now(const std::string& bytes);

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    int rows_, cols_;
    int status_ = -1;
    bool exited_ = false;
    bool cursor_visible_ = true;
    bool alt_screen_ = false;
    int mouse_mode_ = 0;
    int bells_ = 0;
    std::string output_;
    struct termios initial_modes_ {};
    harness::RepeatFilter repeats_;
    std::string held_character_;  // the start of a character a read cut
    int answer_delay_ms_;
    Options answering_;
    int default_foreground_, default_background_;
    bool erase_keeps_only_background_;
    struct Held {
        Clock::time_point due;
        std::string bytes;
        bool typed;  // keys, behind an answer still held: the link keeps their order
        bool rest;   // not an answer's first piece
    };
    std::vector<Held> held_answers_;
    std::string answered_;

    friend struct Callbacks;
};

// Whether two sets of terminal modes are the same in every flag and
// control character that a program could leave changed.
bool same_modes(const struct termios& a, const struct termios& b);

}  // namespace cemenu::pty
