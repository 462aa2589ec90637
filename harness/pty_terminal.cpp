/*
 * Runs a program on a real pseudo-terminal and plays the terminal for it, with libvterm keeping
 * the screen. Output is read in pump, goes through feed and show into libvterm, and is then looked
 * at with cell and the text functions. Nothing reads in the background, so the screen stands still
 * until a call pumps. libvterm's replies to queries come back through answer into a queue ordered
 * by due time, which pump empties. Keys go straight to the program unless an answer is partly
 * sent, in which case they queue behind it.
 */
#include "harness/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "model/cp437.h"

namespace cemenu::pty {

// Static functions, because libvterm takes plain function pointers; `user` is the PtyTerminal
// given in the constructor. The object must therefore stay at its address while the emulator
// lives. Returning 1 tells libvterm that the event was handled.
struct Callbacks {
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<PtyTerminal*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
        if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = value->boolean != 0;
        if (prop == VTERM_PROP_MOUSE) self->mouse_mode_ = value->number;
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<PtyTerminal*>(user)->bells_;
        return 1;
    }
    static void output(const char* bytes, size_t n, void* user) {
        // Answers to the program's queries go back to it.
        static_cast<PtyTerminal*>(user)->answer(bytes, n);
    }
};

namespace {

// Filled by position: damage, moverect, movecursor, settermprop, bell, resize and the two for
// scrollback. Drawing needs no callback, since cell() asks the screen at the moment of reading.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, &Callbacks::settermprop, &Callbacks::bell, nullptr, nullptr, nullptr,
};

// -1 is the default colour, small numbers are palette entries, and direct colours start at 1000 so
// that they cannot be taken for one: red 1, green 2, blue 3 gives 1000 + 66051 = 67051.
int colour_index(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return 1000 + (c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue);
}

}  // namespace

// Returns with the program started and the emulator ready, or throws. When the spawn fails it
// closes both ends itself, since no destructor runs for a constructor that throws.
PtyTerminal::PtyTerminal(const Options& options)
    : rows_(options.rows),
      cols_(options.cols),
      repeats_(options.ignores_repeat ? harness::RepeatFilter::Mode::ignored
                                      : harness::RepeatFilter::Mode::drawn),
      answer_delay_ms_(options.answer_delay_ms),
      answering_(options),
      default_foreground_(options.default_foreground),
      default_background_(options.default_background),
      erase_keeps_only_background_(options.erase_keeps_only_background) {
    std::map<std::string, std::string> env = {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"HOME", "/tmp"},
        {"TERM", "xterm-256color"},
        {"LANG", "C.UTF-8"},
    };
    for (const auto& [key, value] : options.env) env[key] = value;
    std::vector<std::string> env_strings;
    for (const auto& [key, value] : env) {
        // An empty value leaves the variable out, which is how a caller removes one of the
        // defaults above.
        if (!value.empty()) env_strings.push_back(key + "=" + value);
    }
    std::vector<char*> envp, argv;
    // These pointers reach into env_strings, which must not grow or change from here until the
    // spawn.
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = options.argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    // The terminal exists, with its modes, before the program starts, so
    // what the program finds can be compared with what it leaves.
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    tcgetattr(master_, &initial_modes_);
    // Another terminal's program must not hold this one's master open:
    // its hang-up would then never come.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    char slave_name[64];
    const int named = ptsname_r(master_, slave_name, sizeof slave_name);
    // Spawned, not forked: a fork copies this process's page tables first,
    // which in a benchmark grown large costs milliseconds that would be
    // counted as the program's start. The child leads a session of its own
    // and opens the terminal by name, which makes it the controlling one.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave_name, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    // With a number of 2 or less, the slave's descriptor has already been replaced by the
    // program's own standard streams, and closing it would take one of them away.
    if (slave > STDERR_FILENO) posix_spawn_file_actions_addclose(&actions, slave);
    if (!options.folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // posix_spawn does not search PATH, so argv[0] has to be a path; a relative one counts from
    // options.folder, because the folder is changed before the program is loaded. The error is the
    // return value, not errno.
    const int error =
        named != 0 ? named
                   : posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        close(master_);
        close(slave);
        master_ = -1;
        pid_ = -1;
        throw std::runtime_error(std::string("posix_spawn ") + argv[0] + ": " +
                                 std::strerror(error));
    }
    // While this process held the slave open, reading the master would never report that the
    // program's side had closed.
    close(slave);
    // pump reads until EAGAIN and type_now relies on it to notice a full terminal; a blocking
    // descriptor would hang both.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Callbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    vterm_screen_enable_altscreen(screen_, options.alternate_screen ? 1 : 0);
    vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
    // Once exited_ is set the process has been reaped, and its number may belong to another by
    // now.
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (vt_ != nullptr) vterm_free(vt_);
}

void PtyTerminal::send(const std::string& bytes) {
    // A front piece marked `rest` means the start of its answer has already gone out. Keys written
    // now would land inside that escape sequence, so they queue after its last piece.
    if (!held_answers_.empty() && held_answers_.front().rest) {
        auto last = held_answers_.begin();
        while (last + 1 != held_answers_.end() && (last + 1)->rest) ++last;
        // Marked `rest` as well, so that further keys line up behind these. With pieces 2 and 3 of
        // one answer and piece 1 of the next held, the keys go between 3 and 1.
        held_answers_.insert(last + 1, {last->due, bytes, true, true});
        return;
    }
    type_now(bytes);
}

void PtyTerminal::type_now(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // A program blocked on writing its output does not read its input, so its output has
            // to be drained before there is room for more keys.
            pump(5);  // let the program catch up
        } else {
            return;
        }
    }
}

namespace {

// How many bytes at the end of `bytes` start a UTF-8 character that has
// not come whole yet.
std::size_t cut_character(const std::string& bytes) {
    // A UTF-8 character has at most four bytes, so an unfinished one has at most three.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (b < 0x80) return 0;
        if (b < 0xC0) continue;  // a continuation byte
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        // With E2 82 at the end, the lead byte is found at back = 2 and promises 3 bytes, so 2 are
        // held; once AC has followed, back is 3 and nothing is held.
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

void PtyTerminal::feed(const char* bytes, std::size_t n) {
    // The raw bytes are kept, ahead of the repeat filter and of any held character, so positions
    // in the output count what the program wrote.
    output_.append(bytes, n);
    // A read may end inside a character; libvterm 0.1.4 would show each
    // half as a character of its own, and the row would run over.
    std::string shown = held_character_ + repeats_.pass(std::string_view(bytes, n), true);
    const std::size_t cut = cut_character(shown);
    // Copied before the cut, or the unfinished bytes would be lost; the next feed puts them in
    // front of its own.
    held_character_ = shown.substr(shown.size() - cut);
    shown.resize(shown.size() - cut);
    show(shown);
}

namespace {

// Where an erase (CSI n J, CSI n K, CSI n X) starts in `bytes` from `from`,
// and its length; npos when there is none. The repeat filter hands on
// whole sequences only.
std::pair<std::size_t, std::size_t> next_erase(const std::string& bytes, std::size_t from) {
    for (std::size_t at = bytes.find("\x1b[", from); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
        // Digits alone may stand before the letter, so "\x1b[1;5H" is passed over. In "ab\x1b[2K"
        // the erase starts at 2 and is 4 bytes long.
        if (end < bytes.size() && (bytes[end] == 'J' || bytes[end] == 'K' || bytes[end] == 'X'))
            return {at, end + 1 - at};
    }
    return {std::string::npos, 0};
}

}  // namespace

void PtyTerminal::show(const std::string& bytes) {
    if (!erase_keeps_only_background_) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
        return;
    }
    // Each erase in the default text colour, the pen's own put back after.
    std::size_t done = 0;
    for (auto [at, length] = next_erase(bytes, 0); at != std::string::npos;
         std::tie(at, length) = next_erase(bytes, done)) {
        // The text before the erase goes in first, since it may change the pen that is read next.
        vterm_input_write(vt_, bytes.data() + done, at - done);
        VTermState* state = vterm_obtain_state(vt_);
        VTermValue value;
        vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
        const VTermColor foreground = value.color;
        std::string erase = "\x1b[39m" + bytes.substr(at, length);
        if (!VTERM_COLOR_IS_DEFAULT_FG(&foreground) && VTERM_COLOR_IS_INDEXED(&foreground)) {
            // With pen colour 4 and "\x1b[2K", the emulator gets "\x1b[39m\x1b[2K\x1b[38;5;4m". A
            // default pen needs nothing put back, as 39 has already set it.
            erase += "\x1b[38;5;" + std::to_string(foreground.indexed.idx) + "m";
        }
        vterm_input_write(vt_, erase.data(), erase.size());
        done = at + length;
    }
    vterm_input_write(vt_, bytes.data() + done, bytes.size() - done);
}

int PtyTerminal::theme_colour(int index, bool foreground) const {
    if (index != -1) return index;
    return foreground ? default_foreground_ : default_background_;
}

void PtyTerminal::answer(const char* bytes, std::size_t n) {
    // A negative delay makes a terminal that never answers.
    if (answer_delay_ms_ < 0) return;
    std::string said(bytes, n);
    // The reply to a secondary device attributes query: it starts with CSI > and ends in c.
    const bool attributes = said.rfind("\x1b[>", 0) == 0 && said.back() == 'c';
    if (attributes && !answering_.secondary_attributes.empty()) {
        said = answering_.secondary_attributes;
    }
    if (answering_.answers_twice) said += said;
    // A final R ends a cursor position report. The exchange empties the option, so the text goes
    // along with the first report alone, and coming after the doubling it is not itself sent
    // twice.
    if (said.back() == 'R' && !answering_.typed_with_answers.empty()) {
        said += std::exchange(answering_.typed_with_answers, std::string());
    }
    // Pieces go out in order, after whatever is still held.
    auto due = Clock::now() + std::chrono::milliseconds(answer_delay_ms_);
    const auto gap = std::chrono::milliseconds(answering_.answer_piece_gap_ms);
    // With a delay of 50 ms, a gap of 10 and the last held piece due in 60, this answer starts in
    // 70 rather than 50.
    if (!held_answers_.empty()) due = std::max(due, held_answers_.back().due + gap);
    const std::size_t piece = answering_.answer_piece_bytes > 0
                                  ? static_cast<std::size_t>(answering_.answer_piece_bytes)
                                  : said.size();
    // Twelve bytes in pieces of five go out as 5, 5 and 2, each a gap after the one before; the
    // second and third are marked `rest`.
    for (std::size_t at = 0; at < said.size(); at += piece, due += gap) {
        held_answers_.push_back({due, said.substr(at, piece), false, at > 0});
    }
    send_due_answers();
}

void PtyTerminal::send_due_answers() {
    const auto now = Clock::now();
    while (!held_answers_.empty() && held_answers_.front().due <= now) {
        // Taken off the queue before it is sent: type_now may pump, which comes back into this
        // function and would send the same entry again.
        const Held held = std::move(held_answers_.front());
        held_answers_.erase(held_answers_.begin());
        if (held.typed) {
            type_now(held.bytes);
            continue;
        }
        if (master_ >= 0) {
            ssize_t ignored = write(master_, held.bytes.data(), held.bytes.size());
            (void)ignored;
        }
        answered_ += held.bytes;
    }
}

// False when the terminal is closed or can no longer be read; a wait that passes without output is
// still true.
bool PtyTerminal::pump(int ms) {
    if (master_ < 0) return false;
    send_due_answers();
    if (!held_answers_.empty()) {
        // Wakes for the next answer that falls due.
        const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(
                             held_answers_.front().due - Clock::now())
                             .count();
        // The cast above drops fractions, so 3.7 ms becomes 3; adding 1 keeps the poll from ending
        // just before the answer is due. The result never exceeds the caller's own limit.
        ms = static_cast<int>(std::clamp<long>(due + 1, 0, ms));
    }
    struct pollfd p {
        master_, POLLIN, 0
    };
    if (poll(&p, 1, ms) <= 0) {
        send_due_answers();
        return true;
    }
    // Reads until nothing is left, so that a caller's test sees all the output that was waiting
    // and not a half-painted screen where more was at hand.
    for (;;) {
        char buffer[65536];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            feed(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EAGAIN) return true;
        return false;  // EIO: the program's side is closed
    }
}

bool PtyTerminal::wait_until(const std::function<bool()>& done, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return false;
        // Waits in slices of 20 ms at most, so a condition that does not depend on output is
        // tested again too. When the terminal closes, the condition gets one last test, as that
        // pump may have read the final output.
        if (!pump(static_cast<int>(std::min<long>(left.count(), 20)))) return done();
    }
    return true;
}

void PtyTerminal::settle(int quiet_ms, int max_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(max_ms);
    while (Clock::now() < end) {
        const std::size_t before = output_.size();
        if (!pump(quiet_ms)) return;
        // No growth during a whole pump counts as quiet; max_ms ends the wait for a program that
        // keeps writing.
        if (output_.size() == before) return;
    }
}

CellView PtyTerminal::cell(int row, int col) const {
    VTermScreenCell c{};
    // Rows and columns count from 1 here, as in escape sequences, and from 0 in libvterm.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    CellView view;
    // A cell may hold a base character and combining ones; a zero ends the list early.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
        cemenu::append_utf8(view.glyph, c.chars[i]);
    // A cell never written to reads as a space, so that columns stay aligned in the texts.
    if (view.glyph.empty()) view.glyph.push_back(' ');
    view.foreground = theme_colour(colour_index(c.fg, true), true);
    view.background = theme_colour(colour_index(c.bg, false), false);
    view.bold = c.attrs.bold != 0;
    view.reverse = c.attrs.reverse != 0;
    return view;
}

std::string PtyTerminal::text_at(int row, int col, int length) const {
    std::string out;
    // `length` counts cells, not bytes, and stops at the right edge; a glyph beyond ASCII adds
    // several bytes.
    for (int c = col; c < col + length && c <= cols_; ++c) out += cell(row, c).glyph;
    return out;
}

std::string PtyTerminal::row_text(int row) const {
    return text_at(row, 1, cols_);
}

std::string PtyTerminal::screen_text() const {
    std::string out;
    for (int r = 1; r <= rows_; ++r) {
        if (r > 1) out += '\n';
        out += row_text(r);
    }
    return out;
}

int PtyTerminal::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int PtyTerminal::cursor_col() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

void PtyTerminal::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    // The emulator changes size here, before any further output is pumped, so the program's
    // repaint lands on the new grid.
    vterm_set_size(vt_, rows, cols);
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the program (SIGWINCH)
}

// Gives the raw wait status, not the exit code: a program that exits with 3 gives 768. -1 means it
// was still running after `ms`; with 0 it is asked exactly once.
int PtyTerminal::wait_exit(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!exited_) {
        const pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            break;
        }
        if (Clock::now() >= end) return -1;
        if (master_ >= 0) {
            // A program blocked on a full terminal could never exit, so its output is read while
            // waiting.
            pump(10);
        } else {
            usleep(1000);
        }
    }
    // Reads what the program wrote just before it ended.
    if (master_ >= 0) pump(0);
    return status_;
}

void PtyTerminal::hang_up() {
    if (master_ >= 0) close(master_);
    // From here on pump returns false at once, and the destructor does not close the descriptor a
    // second time.
    master_ = -1;
}

struct termios PtyTerminal::modes() const {
    // Starts as zeros, which is what comes back after hang_up, when tcgetattr has no terminal to
    // ask.
    struct termios t {};
    tcgetattr(master_, &t);
    return t;
}

void PtyTerminal::set_modes(const struct termios& modes) {
    tcsetattr(master_, TCSANOW, &modes);
}

bool same_modes(const struct termios& a, const struct termios& b) {
    // Compared field by field, which leaves out the line speeds and any padding in the structure.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace cemenu::pty
