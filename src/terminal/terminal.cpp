#include "terminal/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "model/failure_notice.h"
#include "posix/signals.h"

namespace cemenu {
namespace {

// Without ESCDELAY set, a lone Esc is known after this long. Sequences from
// a terminal arrive in one write; curses' one second is for 1980s links.
constexpr int kDefaultEscapeDelayMs = 25;

bool capability_present(const char* s) {
    return s != nullptr && s != reinterpret_cast<char*>(-1);
}

std::string capability(const char* name) {
    const char* s = tigetstr(name);
    return capability_present(s) ? s : "";
}

std::chrono::milliseconds escape_delay_from_environment() {
    if (const char* text = std::getenv("ESCDELAY"); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        if (*end == '\0' && ms >= 0 && ms <= 10000) return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(kDefaultEscapeDelayMs);
}

// Checks the terminal before curses writes a single byte: initscr would
// print its own message, or on TERM=dumb start without cursor addressing.
void check_terminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        throw TerminalError("cemenu: standard input and output must be a terminal");
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        throw TerminalError("cemenu: TERM is not set, so the terminal type is unknown");
    }
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != OK) {
        throw TerminalError(std::string("cemenu: unknown terminal type (TERM=") + term + ")");
    }
    const bool addressable = capability_present(tigetstr("cup"));
    del_curterm(cur_term);
    if (!addressable) {
        throw TerminalError(std::string("cemenu: this terminal cannot move its cursor (TERM=") +
                            term + ")");
    }
}

std::string clock_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// Writes a terminal string at once. curses keeps what putp writes while it
// is suspended (after endwin) in its buffer until much later; the keypad
// mode must change exactly when the terminal changes hands.
void send_now(const std::string& sequence) {
    std::size_t done = 0;
    while (done < sequence.size()) {
        const ssize_t n = write(STDOUT_FILENO, sequence.data() + done, sequence.size() - done);
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

bool utf8_locale() {
    const std::string codeset = nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8";
}

}  // namespace

Terminal::Terminal(CommandInterpreter interpreter)
    : interpreter_(std::move(interpreter)),
      reader_(utf8_locale()),
      painter_(utf8_locale()),
      escape_delay_(escape_delay_from_environment()) {
    check_terminal();
    signals::install();
    // The window's real size wins over LINES and COLUMNS left in the
    // environment, which would go stale at the first resize.
    use_tioctl(TRUE);
    curses_ = newterm(nullptr, stdout, stdin);
    if (curses_ == nullptr) {
        throw TerminalError("cemenu: the terminal could not be set up");
    }
    active_ = true;
    // Raw: Ctrl-C, Ctrl-Z and Ctrl-\ are keys here, not signals. nonl keeps
    // Enter as the 13 the terminal sends.
    raw();
    noecho();
    nonl();
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    // keypad() sends the terminal's "application keys" string; keys are read
    // from the input directly (see KeyReader), never through getch.
    keypad(stdscr, TRUE);
    if (has_colors()) {
        start_color();
        use_default_colors();
    }
    keypad_on_ = capability("smkx");
    signals::set_crash_restore(capability("sgr0") + capability("cnorm") + capability("rmkx") +
                               capability("rmcup"));
}

Terminal::~Terminal() {
    restore();
}

void Terminal::restore() {
    if (!active_) return;
    active_ = false;
    curs_set(1);
    endwin();  // sends the keypad's "normal keys" string too
    delscreen(curses_);
}

void Terminal::flush() {
    handle_events();
    painter_.paint(screen_);
    wnoutrefresh(stdscr);
    doupdate();
    painter_.after_update(screen_);
    for (; pending_beeps_ > 0; --pending_beeps_) beep();
}

void Terminal::handle_events() {
    if (const int sig = signals::exit_signal(); sig != 0) throw ProgramExit{128 + sig};
    if (signals::take_resize()) resize();
}

void Terminal::resize() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    painter_.invalidate();
}

// The beep goes out with the next refresh, in order with what was drawn
// before it.
void Terminal::SOUNDBEEP() {
    ++pending_beeps_;
}

// Both fit between columns 70 and 80: 10 and 8 characters.
std::string Terminal::DATETEXT() {
    return clock_text("%m/%d/%Y");
}
std::string Terminal::TIMETEXT() {
    return clock_text("%H:%M:%S");
}

void Terminal::release() {
    flush();
    def_prog_mode();
    endwin();
}

void Terminal::reclaim() {
    // Put back our own modes whatever the child did to them, drop what was
    // typed for the child and not read, and redraw everything.
    reset_prog_mode();
    tcflush(STDIN_FILENO, TCIFLUSH);
    reader_.clear();
    pending_since_.reset();
    // curses does not turn the application keys back on when it resumes.
    send_now(keypad_on_);
    // The window may have changed size while the child had it. The next
    // refresh sees curses was suspended: it re-enters the full screen mode
    // and, invalidated, redraws every cell.
    resize();
}

void Terminal::RUNCOMMAND(std::string_view command_line) {
    release();
    std::string failure;
    try {
        failure = interpreter_(std::string(command_line));
    } catch (...) {
        reclaim();
        throw;
    }
    reclaim();
    if (!failure.empty()) show_failure(*this, failure);
}

}  // namespace cemenu
