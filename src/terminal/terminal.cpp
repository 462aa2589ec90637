#include "terminal/terminal.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "model/text.h"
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

// A local terminal answers in well under a millisecond, tmux and mosh's
// server in under half of one: the first frame waits this long at most for
// the answers that let it use what they prove, a later frame uses them
// once they come.
constexpr std::chrono::milliseconds kFirstAnswerWait{100};
// At the end, an answer on its way is waited for this long, so that the
// shell is not left to read it as typed input.
constexpr std::chrono::seconds kLastAnswerWait{1};

std::chrono::milliseconds escape_delay_from_environment() {
    if (const char* text = std::getenv("ESCDELAY"); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        if (*end == '\0' && ms >= 0 && ms <= 10000) return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(kDefaultEscapeDelayMs);
}

bool utf8_locale() {
    return is_utf8_codeset(nl_langinfo(CODESET));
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
      output_(STDOUT_FILENO),
      modes_(output_.fd(), type_.capabilities()),
      input_(STDIN_FILENO),
      reader_(utf8_locale(), escape_delay_from_environment()),
      writer_(type_.capabilities(), utf8_locale()) {
    signals::install(output_.fd());
    signals::set_crash_restore(modes_.crash_reset(signals::kCrashRestoreRoom));
    read_window_size();
    wait_for_foreground();
    modes_.take();
}

// Started or continued in the background (`cemenu &`, `bg`), cemenu stops
// as a job until it is brought to the foreground, as a program does whose
// terminal use the system stops (the stop signals are blocked here, so the
// system would let it change the shell's terminal instead).
void Terminal::wait_for_foreground() {
    while (!may_use_terminal(output_.fd()) && job_control_above()) stop_as_a_job();
}

Terminal::~Terminal() {
    restore();
}

void Terminal::restore(bool ending) {
    if (!hung_up_ && signals::exit_signal() != SIGHUP) wait_for_last_answer();
    answer_due_ = false;
    // After the quit, a terminal that shows the user's screen again needs
    // nothing more; one that will not (GNU screen without its alternate
    // screen, mosh, the Linux console) is left clean in its own colours,
    // as the console was handed back clean in its own.
    const bool clean_screen = quitting_ && !type_.capabilities().quirks.screen_given_back;
    quitting_ = false;
    modes_.finish(ending, clean_screen);
}

// The window's real size wins over LINES and COLUMNS left in the
// environment, which would go stale at the first resize.
void Terminal::read_window_size() {
    struct winsize size {};
    if (ioctl(output_.fd(), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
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
    std::string frame = modes_.pending_output();
    if (!asked_) ask_terminal(frame);
    hear_answers();
    const WindowPicture& picture = current_picture();
    frame += writer_.frame(picture, pending_beeps_, changed_rows_ ? &*changed_rows_ : nullptr);
    pending_beeps_ = 0;
    if (!frame.empty()) send(frame);
}

// The picture for the screen as it is, from the last one where the window
// and the colours are the same.
const WindowPicture& Terminal::current_picture() {
    const int colours = type_.capabilities().quirks.colours;
    const bool same_window = picture_ && !window_too_small() && picture_->rows == rows_ &&
                             picture_->cols == cols_ && pictured_colours_ == colours;
    if (same_window) {
        changed_rows_ = rows_that_differ(pictured_screen_, screen_, screen_.rows_written());
        update_picture(*picture_, screen_, *changed_rows_, colours);
    } else {
        picture_ = picture_of(screen_, rows_, cols_, colours);
        pictured_colours_ = colours;
        changed_rows_.reset();
    }
    pictured_screen_ = screen_;
    screen_.forget_rows_written();
    return *picture_;
}

// A terminal that never takes the bytes cannot keep an ending signal
// waiting: they are dropped and cemenu ends.
void Terminal::send(const std::string& bytes) {
    WriteWait wait;
    wait.mask = &signals::output_wait_mask();
    wait.interrupted = [] { return signals::exit_signal() != 0; };
    switch (write_all(output_.fd(), bytes, wait)) {
        case Written::kAll:
        case Written::kStalled:
            break;
        case Written::kInterrupted:
            handle_events();
            break;
        case Written::kGone:
            hang_up();
    }
}

// Asks the terminal what it does, behind what is pending (the alternate
// screen), and waits a little for the answers.
void Terminal::ask_terminal(std::string& pending) {
    asked_ = true;
    const std::string question =
        TerminalQuestion::bytes(type_.capabilities(), type_.far_end(), utf8_locale(), rows_, cols_);
    if (question.empty()) return;
    send(pending + question);
    pending.clear();
    answer_due_ = true;
    wait_for_answer(KeyReader::Clock::now() + kFirstAnswerWait, true);
}

// An answer still on its way is waited for once; a terminal that never
// answers costs that second only once.
void Terminal::wait_for_last_answer() {
    wait_for_answer(KeyReader::Clock::now() + kLastAnswerWait, false);
    answer_due_ = false;
}

// Reads until the last answer has come or `until`; keys that come
// meanwhile wait in the reader, in order.
void Terminal::wait_for_answer(KeyReader::Clock::time_point until, bool until_a_signal) {
    while (answer_due_) {
        hear_answers();
        if (!answer_due_ || KeyReader::Clock::now() >= until) return;
        if (until_a_signal && signals::exit_signal() != 0) return;
        if (!input_.wait(until, signals::sleep_mask()) || !input_.read_into(reader_)) {
            hung_up_ = true;
            return;
        }
    }
}

void Terminal::hear_answers() {
    while (const std::optional<TerminalAnswer> answer = reader_.take_answer()) {
        const bool bce_before = type_.capabilities().quirks.bce;
        if (type_.hear(*answer)) answer_due_ = false;
        // What was erased may now show otherwise than the writer thinks.
        if (type_.capabilities().quirks.bce != bce_before) writer_.forget();
    }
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
    wait_for_foreground();
    modes_.take();
    read_window_size();
    writer_.forget();
}

// The terminal went away: end as a hang-up signal would.
void Terminal::hang_up() {
    hung_up_ = true;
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
    hear_answers();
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
    // An answer still on its way would reach the other program as keys.
    wait_for_last_answer();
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
