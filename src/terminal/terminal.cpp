#include "terminal/terminal.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "model/text.h"
#include "model/visible_text.h"
#include "posix/idle_watch.h"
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
      modes_(output_.fd(), type_.capabilities(), output_.write_wait().nonblocking),
      input_(STDIN_FILENO, output_.readable_fd()),
      reader_(utf8_locale(), escape_delay_from_environment()),
      writer_(type_.capabilities(), utf8_locale()) {
    signals::install(output_.fd());
    signals::set_crash_restore(modes_.crash_reset(signals::kCrashRestoreRoom));
    try {
        read_window_size();
        wait_for_foreground();
        // Checked before anything is drawn: without raw input the menu would
        // run with echo and line editing, and Enter would not confirm.
        if (!modes_.take()) {
            throw TerminalError(std::string("cemenu: the terminal did not take raw input mode: ") +
                                std::strerror(errno));
        }
        ask_terminal();
    } catch (...) {
        signals::install_held();
        throw;
    }
    // Once the first bytes are out: the rest of the crash handlers cost
    // dozens of calls, and a signal held meanwhile is acted on here.
    signals::install_held();
    start_idle_watch();
}

// TMOUT as shells read it; a value that is not a number of seconds ends
// nothing, and the user is told so.
void Terminal::start_idle_watch() {
    const char* tmout = std::getenv("TMOUT");
    const IdleTimeout timeout = parse_idle_timeout(tmout);
    if (timeout.reading == IdleTimeout::Reading::kNotANumber) {
        idle_notice_ = "TMOUT=\"" + visible(tmout) +
                       "\" is not a whole number of seconds: the session does not end when idle";
    }
    if (!idle_watch::start(timeout, STDIN_FILENO)) {
        idle_notice_ = "TMOUT=" + std::to_string(timeout.after.count()) +
                       ": no timer could be set (" + std::strerror(errno) +
                       "): the session does not end when idle";
    }
}

long long Terminal::idle_end() const {
    return idle_watch::ended() ? idle_watch::timeout().count() : 0;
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
    if (!hung_up_) wait_for_last_answer();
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
    // The first frame does not wait for the answers: over a link with a
    // round trip of its own, the title would show that much later, and
    // on a terminal that never answers later still. It is painted without
    // what they may prove (no REP); an answer that shows an erase would
    // not colour (GNU screen) has every cell painted again.
    hear_answers();
    std::string frame = modes_.pending_output();
    const WindowPicture& picture = current_picture();
    // One beep however many keys were refused since the last frame: a
    // paste of them is one mistake, not a million.
    frame += writer_.frame(picture, beep_due_ ? 1 : 0, changed_rows_ ? &*changed_rows_ : nullptr);
    beep_due_ = false;
    if (!frame.empty()) send(frame);
    first_frame_out_ = true;
    tell_if_answers_known();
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
    const Written written = write_out(bytes);
    if (written == Written::kGone) hang_up();
    if (written == Written::kInterrupted) handle_events();
}

// A start step of its own, behind cemenu's modes (the alternate screen):
// the question goes out now, and its answers are heard as they come.
void Terminal::ask_terminal() {
    const std::string question =
        TerminalQuestion::bytes(type_.capabilities(), type_.far_end(), utf8_locale(), rows_, cols_);
    if (question.empty()) return;
    send(modes_.pending_output() + question);
    answers_.asked(KeyReader::Clock::now());
    reader_.expect_answer_until(answers_.reader_hold());
    reader_.expect_late_answer(AnswersDue::kLastAnswerWait);
}

// An answer still on its way is waited for until its time runs out,
// counted from the question: a terminal that never answers costs nothing
// once that time has passed.
void Terminal::wait_for_last_answer() {
    wait_for_answers(answers_.last_answer_by());
}

// Reads until the last answer has come, `until` has passed or an ending
// signal came; keys that come meanwhile wait in the reader, in order.
void Terminal::wait_for_answers(KeyReader::Clock::time_point until) {
    if (!answers_.was_asked()) return;
    hear_answers();
    for (auto now = KeyReader::Clock::now(); answers_.due(now) && now < until && !hung_up_;
         now = KeyReader::Clock::now()) {
        if (signals::exit_signal() != 0) return;
        if (!input_.wait(until, signals::sleep_mask()) || !input_.read_into(reader_)) {
            hung_up_ = true;
            return;
        }
        hear_answers();
    }
}

void Terminal::hear_answers() {
    while (const std::optional<TerminalAnswer> answer = reader_.take_answer()) {
        const bool bce_before = type_.capabilities().quirks.bce;
        if (type_.hear(*answer)) {
            answers_.heard_last();
            reader_.expect_late_answer(std::nullopt);
        }
        // What was erased may now show otherwise than the writer thinks.
        if (type_.capabilities().quirks.bce != bce_before) writer_.forget();
    }
    tell_if_answers_known();
}

void Terminal::tell_if_answers_known() {
    if (!answers_known_ || !first_frame_out_ || answers_.due(KeyReader::Clock::now())) return;
    std::exchange(answers_known_, nullptr)();
}

void Terminal::handle_events() {
    if (hung_up_) hang_up();
    if (const int sig = signals::exit_signal(); sig != 0) throw ProgramExit{128 + sig};
    if (signals::take_stop_request()) stop();
    if (signals::take_continued()) take_back();
    if (signals::take_resize()) {
        read_window_size();
        writer_.forget();
    }
    // One that came while a stop waited for the terminal's answers.
    if (const int sig = signals::exit_signal(); sig != 0) throw ProgramExit{128 + sig};
}

// A stop asked from outside: the terminal goes back to the shell first.
// Where no shell could ever continue cemenu, the request is refused.
void Terminal::stop() {
    if (!job_control_above()) return;
    // An answer on its way would be typed at the shell's prompt.
    wait_for_last_answer();
    if (signals::exit_signal() != 0 || hung_up_) return;
    if (const std::string pending = modes_.pending_output(); !pending.empty()) send(pending);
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
    if (key) idle_watch::note_key();
    hear_answers();
    // While the window is too small for the screen, keys are not acted on.
    if (window_too_small()) {
        reader_.clear();
        return {};
    }
    return key.value_or(std::string());
}

// Before the first wait for a key, what the first key's frame (the main
// screen after the title) would otherwise make first: the writer's room
// and moves for a big change, and the local time zone for the clock (a
// file opened and parsed at the first local time).
void Terminal::prepare_first_wait() {
    writer_.prepare();
    tzset();
    first_wait_prepared_ = true;
}

void Terminal::AWAITKEY() {
    flush();
    // Keys read with the terminal's answers, and a signal taken while the
    // frame went out, are acted on now, not after the next key.
    std::optional<KeyReader::Clock::time_point> due = reader_.deadline();
    // Someone waits to hear what the terminal showed: told when the time
    // for its answers runs out, if they never come.
    const auto now = KeyReader::Clock::now();
    if (answers_known_ && answers_.due(now) && (!due || answers_.last_answer_by() < *due)) {
        due = answers_.last_answer_by();
    }
    if (due && *due <= now) return;
    if (signals::event_waiting()) return;
    if (!first_wait_prepared_) prepare_first_wait();
    // Sleeps until input, a signal, or the moment a held escape sequence
    // (or, once, the answers' time) is due. No other timer: waiting costs
    // nothing.
    if (!input_.wait(due, signals::sleep_mask())) hang_up();
}

// The beep goes out with the next frame, in order with what was drawn
// before it.
void Terminal::SOUNDBEEP() {
    beep_due_ = true;
}

// Both fit between columns 70 and 80: 10 and 8 characters.
std::string Terminal::DATETEXT() {
    return clock_text("%m/%d/%Y");
}
std::string Terminal::TIMETEXT() {
    return clock_text("%H:%M:%S");
}

// While a program runs with the terminal kept (the printer): a resize is
// drawn at once (centred again, or the size notice), Esc asks for the
// program to end, other keys are dropped. True once it is to end: Esc, or
// the terminal went away. Never throws: an ending signal is the wait's.
bool Terminal::while_kept() {
    if (signals::exit_signal() != 0) return false;
    if (signals::take_resize()) {
        read_window_size();
        writer_.forget();
        draw();
    }
    if (!input_.read_now(reader_)) {
        hung_up_ = true;
        return true;
    }
    bool esc = false;
    while (const std::optional<std::string> key = reader_.take(KeyReader::Clock::now())) {
        idle_watch::note_key();
        if (*key == "\x1b") esc = true;
    }
    return esc;
}

// Words for the user while the program is being ended, in place of the
// line the screen shows in the middle.
void Terminal::tell(const std::string& words) {
    constexpr int kRow = (kRows - 1) / 2;
    screen_.set_position(kRow, 1);
    screen_.put_text(std::string(kCols, ' '));
    screen_.set_position(kRow, (kCols - static_cast<int>(words.size())) / 2 + 1);
    screen_.put_text(words);
    draw();
}

// The screen as it stands, without the rest of flush's work; a terminal
// that takes no output is left for the wait's own signals.
void Terminal::draw() {
    const std::string frame =
        writer_.frame(current_picture(), 0, changed_rows_ ? &*changed_rows_ : nullptr);
    if (frame.empty()) return;
    if (write_out(frame) == Written::kGone) hung_up_ = true;
}

// Every frame's write: it waits for room only until an ending signal.
Written Terminal::write_out(const std::string& bytes) {
    WriteWait wait = output_.write_wait();
    wait.mask = &signals::output_wait_mask();
    wait.interrupted = [] { return signals::exit_signal() != 0; };
    return write_all(output_.fd(), bytes, wait);
}

std::string Terminal::run_command(std::string_view command_line) {
    flush();
    // An answer still on its way would reach the other program as keys;
    // once it is in, what it told goes out (the title saved) before the
    // other program has the terminal.
    wait_for_last_answer();
    flush();
    const std::string line(command_line);
    std::string failure;
    if (uses_terminal_ && !uses_terminal_(line)) {
        ChildWatch watch;
        watch.fd = input_.fd();
        watch.woken = [this] { return while_kept(); };
        watch.next_call = [this] { return reader_.deadline(); };
        watch.tell = [this](const std::string& words) { tell(words); };
        failure = interpreter_(line, watch);
        if (hung_up_) hang_up();
    } else {
        HandOver lent(modes_, !type_.capabilities().quirks.viewer_clears);
        const idle_watch::KeysLent keys_lent;
        failure = interpreter_(line, ChildWatch{});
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
