#include "terminal/terminal.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "posix/job_control.h"
#include "posix/signals.h"
#include "terminal/hand_over.h"
#include "terminal/painter.h"
#include "terminal/tty_output.h"

namespace cemenu {
namespace {

// Without ESCDELAY set, a lone Esc is known after this long. Sequences from
// a terminal arrive in one write; curses' one second is for 1980s links.
constexpr int kDefaultEscapeDelayMs = 25;

std::chrono::milliseconds escape_delay_from_environment() {
    if (const char* text = std::getenv("ESCDELAY"); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        if (*end == '\0' && ms >= 0 && ms <= 10000) return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(kDefaultEscapeDelayMs);
}

bool utf8_locale() {
    const std::string codeset = nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8";
}

std::string clock_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

}  // namespace

Terminal::Terminal(CommandInterpreter interpreter, UsesTerminal uses_terminal)
    : interpreter_(std::move(interpreter)),
      uses_terminal_(std::move(uses_terminal)),
      modes_(STDOUT_FILENO, type_.capabilities()),
      input_(STDIN_FILENO),
      reader_(utf8_locale(), escape_delay_from_environment()),
      writer_(type_.capabilities(), utf8_locale()) {
    signals::install();
    signals::set_crash_restore(modes_.crash_reset());
    read_window_size();
    modes_.take();
}

Terminal::~Terminal() {
    restore();
}

void Terminal::restore(bool ending) {
    modes_.finish(ending);
}

// The window's real size wins over LINES and COLUMNS left in the
// environment, which would go stale at the first resize.
void Terminal::read_window_size() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        cols_ = size.ws_col;
    } else {
        rows_ = std::max(1, tigetnum("lines"));
        cols_ = std::max(1, tigetnum("cols"));
    }
}

bool Terminal::window_too_small() const {
    return cemenu::window_too_small(rows_, cols_);
}

void Terminal::flush() {
    handle_events();
    const WindowPicture picture = picture_of(screen_, rows_, cols_, type_.capabilities().colours);
    const std::string frame = modes_.pending_output() + writer_.frame(picture, pending_beeps_);
    pending_beeps_ = 0;
    if (!frame.empty() && !write_all(STDOUT_FILENO, frame)) hang_up();
}

void Terminal::handle_events() {
    if (const int sig = signals::exit_signal(); sig != 0) throw ProgramExit{128 + sig};
    if (signals::take_stop_request()) stop();
    if (signals::take_continued()) take_back();
    if (signals::take_resize()) {
        read_window_size();
        writer_.forget();
    }
}

// A stop asked from outside: the terminal goes back to the shell first.
// Where no shell could ever continue cemenu, the request is refused.
void Terminal::stop() {
    if (!job_control_above()) return;
    modes_.give_back();
    stop_as_a_job();
    take_back();
    signals::take_continued();
}

// After a stop, whoever had the terminal meanwhile may have changed any
// mode: all of cemenu's come back and every cell is painted again.
void Terminal::take_back() {
    modes_.take();
    read_window_size();
    writer_.forget();
}

// The terminal went away: end as a hang-up signal would.
void Terminal::hang_up() {
    throw ProgramExit{128 + SIGHUP};
}

std::string Terminal::POLLKEY() {
    handle_events();
    // Input is read only when no whole key waits, so a paste of any size
    // waits in the terminal's own buffer rather than in ours.
    std::optional<std::string> key = reader_.take(KeyReader::Clock::now());
    if (!key) {
        if (!input_.read_into(reader_)) hang_up();
        key = reader_.take(KeyReader::Clock::now());
    }
    // While the window is too small for the screen, keys are not acted on.
    if (window_too_small()) {
        reader_.clear();
        return {};
    }
    return key.value_or(std::string());
}

void Terminal::AWAITKEY() {
    flush();
    // Sleeps until input, a signal, or the moment a held escape sequence is
    // due. No other timer: waiting costs nothing.
    if (!input_.wait(reader_.deadline(), signals::sleep_mask())) hang_up();
}

// The beep goes out with the next frame, in order with what was drawn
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

std::string Terminal::run_command(std::string_view command_line) {
    flush();
    const std::string line(command_line);
    std::string failure;
    if (uses_terminal_ && !uses_terminal_(line)) {
        failure = interpreter_(line);
    } else {
        HandOver lent(modes_);
        failure = interpreter_(line);
    }
    // What was typed for the other program is not for the menu; the window
    // may have changed size meanwhile.
    input_.drop_typed_ahead();
    reader_.clear();
    read_window_size();
    writer_.forget();
    return failure;
}

}  // namespace cemenu
