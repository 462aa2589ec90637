// cemenu in a real browser: Debian's chromium, headless, with xterm.js as
// the terminal on a websocket to cemenu's pseudo-terminal (drive.mjs). What
// xterm.js's own buffer holds is compared, cell for cell, with the same
// screens in libvterm, the terminal the other end-to-end tests read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness/cemenu_screens.h"
#include "harness/process_state.h"
#include "harness/pty_terminal.h"
#include "harness/scratch_folder.h"

namespace cemenu::browser {
namespace {

using Clock = std::chrono::steady_clock;
using Rows = std::vector<std::string>;

// The same fixed path is checked by start_browser and handed to execve, which searches no PATH.
constexpr const char* kNode = "/usr/bin/node";

// The screens' texts waited for, where cemenu_screens.h reads them.
constexpr const char* kTitleWait = "24 29  Press any key to start ";
// The text itself begins with a blank at column 20 and is 37 characters long, so the blank after
// the arrow stands at column 56 and a typed letter shows at column 57.
constexpr const char* kMenuWait = "20 20  A  B  C  D  E  F  G  H  I  J  Q  -> ";
constexpr const char* kMainWait = "2 27 VEL-DOR CE  - 1995 Version 3.0";
constexpr const char* kConfirmWait = "22 23 <Enter> to confirm; <Esc> to redo.";
constexpr const char* kDocumentWait = "25 1 SCHED_A.DOC - line";

// A cell as drive.mjs writes it: "GLYPH FG BG FLAGS".
std::string cell_text(const pty::CellView& cell) {
    // A negative index means the terminal's default colour, which is kept apart from palette
    // colour 0: "d" against "p0".
    const auto colour = [](int c) { return c < 0 ? std::string("d") : "p" + std::to_string(c); };
    std::string flags = std::string(cell.bold ? "b" : "") + (cell.reverse ? "r" : "");
    if (flags.empty()) flags = "-";
    return cell.glyph + " " + colour(cell.foreground) + " " + colour(cell.background) + " " + flags;
}

// Empty pieces are kept, so n separators give n + 1 parts. as_shown relies on this: a blank cell "
// d d -" splits into two empty parts, then d, d and -.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1) {
        parts.push_back(text.substr(from, at - from));
    }
    parts.push_back(text.substr(from));
    return parts;
}

// Rows of cells, each row its cells joined by tabs.
Rows libvterm_cells(const pty::PtyTerminal& t) {
    Rows rows;
    for (int r = 1; r <= t.rows(); ++r) {
        std::string row;
        for (int c = 1; c <= t.cols(); ++c) {
            if (c > 1) row += '\t';
            row += cell_text(t.cell(r, c));
        }
        rows.push_back(row);
    }
    return rows;
}

// A cell as it shows: a blank's foreground and boldness show nowhere
// (unless reversed, where the foreground is what shows), and terminals
// keep them differently when they erase.
std::string as_shown(const std::string& cell) {
    const std::vector<std::string> parts = split(cell, ' ');
    // A blank's glyph is itself the separator, so its text opens with two empty parts and has five
    // in all; "A p7 d b" has four and is returned as it is.
    if (parts.size() != 5 || !parts[0].empty() || !parts[1].empty()) return cell;  // not a blank
    const std::string& flags = parts[4];
    // Reversed, "  p7 p1 br" becomes "  p7 p1 r": both colours stay and boldness goes. Not
    // reversed, "  p7 p1 b" becomes "  * p1 -", where only the background can still differ.
    if (flags.find('r') != std::string::npos) return "  " + parts[2] + " " + parts[3] + " r";
    return "  * " + parts[3] + " -";
}

// The clock's digits on the main screen's second row are the only cells
// that may differ between two runs.
bool clock_cell(int row, int col, const std::string& cell) {
    // Columns 27 to 56 hold the 30 characters of the title in kMainWait. Its own digits, 1995 and
    // 3.0, must still match, so only digits on either side of it are excused.
    return row == 2 && (col < 27 || col > 56) && !cell.empty() &&
           std::isdigit(static_cast<unsigned char>(cell[0]));
}

// The outcome of one comparison of two screens: cells is 0 when they agree and -1 when their row
// counts differ and no cell was looked at. The text describes the first difference in reading
// order and is empty when there is none.
struct Difference {
    int cells = 0;  // how many differ
    std::string first;
};

Difference compare(const Rows& seen, const Rows& right) {
    Difference d;
    if (seen.size() != right.size()) {
        // Not 0, so the caller's check for no differences fails too when cells() came back empty
        // because the driver did not answer.
        d.cells = -1;
        d.first = "a different number of rows";
        return d;
    }
    for (std::size_t r = 0; r < seen.size(); ++r) {
        const std::vector<std::string> a = split(seen[r], '\t'), b = split(right[r], '\t');
        // The longer row sets the range, so a cell missing on one side is compared as "(none)" and
        // counted, not passed over.
        for (std::size_t c = 0; c < std::max(a.size(), b.size()); ++c) {
            const std::string x = c < a.size() ? as_shown(a[c]) : "(none)";
            const std::string y = c < b.size() ? as_shown(b[c]) : "(none)";
            const int row = static_cast<int>(r) + 1, col = static_cast<int>(c) + 1;
            // Both sides must show a digit for the clock to excuse them: a digit against a blank
            // or a missing cell is still a difference.
            if (x == y || (clock_cell(row, col, x) && clock_cell(row, col, y))) continue;
            if (d.cells++ == 0) {
                d.first = "row " + std::to_string(row) + " column " + std::to_string(col) +
                          ": xterm.js \"" + x + "\", libvterm \"" + y + "\"";
            }
        }
    }
    return d;
}

// drive.mjs in node, spoken to a line at a time.
class Browser {
public:
    // Starts the driver with its standard input and output on two pipes and waits up to 60 s for
    // its first line. If a pipe cannot be made, pid_ stays -1 and first_ stays empty, which
    // start_browser reports as a failure.
    Browser(const std::string& folder) : home_("cemenu-browser") {
        int to_driver[2], from_driver[2];
        // Close-on-exec keeps the raw pipe ends out of the driver. dup2 clears the flag on its
        // copies, so standard input and output survive the exec.
        if (pipe2(to_driver, O_CLOEXEC) != 0 || pipe2(from_driver, O_CLOEXEC) != 0) return;
        std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin", "HOME=" + home_.path(),
                                                "LANG=C.UTF-8",
                                                // What cemenu's terminal is told it is, as a web
                                                // terminal's server tells it.
                                                "TERM=xterm-256color"};
        std::vector<std::string> args = {kNode, CEMENU_BROWSER_DRIVER, CEMENU_PTY_BRIDGE,
                                         CEMENU_BINARY, folder};
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_driver[0], STDIN_FILENO);
            dup2(from_driver[1], STDOUT_FILENO);
            std::vector<char*> argv, envp;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            for (auto& e : env_strings) envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(kNode, argv.data(), envp.data());
            // Reached only when execve fails. _exit ends the child at once, without running the
            // test program's exit handlers or destructors a second time.
            _exit(127);
        }
        // The parent gives up the child's ends. If it kept the writing end of from_driver, line()
        // would never see the end of file when the driver dies.
        close(to_driver[0]);
        close(from_driver[1]);
        in_ = to_driver[1];
        out_ = from_driver[0];
        first_ = line(60000);
    }
    ~Browser() {
        if (pid_ <= 0) return;
        // Only a driver that answered "ready" is asked to quit; one that said "skip" or nothing is
        // not waited for here.
        if (first_ == "ready") ask("quit", 30000);
        close(in_);
        close(out_);
        // 300 turns of 10 ms give the driver about 3 s to end by itself, and the loop stops as
        // soon as waitpid has collected it.
        for (int i = 0; i < 300 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // "ready", or "skip REASON" where the browser cannot start.
    const std::string& first_answer() const { return first_; }

    // Sends one command and returns the first line of its answer. Answers carry no tag and are
    // matched by order alone, so whatever else a command prints has to be read before the next one
    // is sent, as cells() does.
    std::string ask(const std::string& command, int ms = 20000) {
        const std::string bytes = command + "\n";
        if (write(in_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            return "error the driver is gone";
        }
        return line(ms);
    }
    // The screen as xterm.js holds it; empty when the driver did not answer.
    Rows cells() {
        Rows rows;
        if (ask("cells") != "ok") return rows;
        // Exactly 25 lines follow the "ok". A row that does not come in 5 s holds line()'s error
        // text instead, which then shows up as a difference in compare.
        for (int r = 0; r < 25; ++r) rows.push_back(line(5000));
        return rows;
    }

private:
    std::string line(int ms) {
        // The deadline is fixed once, so output that trickles in without a newline cannot stretch
        // the wait.
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // The buffer is searched before polling because one read may bring several lines, as
            // the rows after "cells" can. Polling first could wait for bytes that are already
            // here.
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return text;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            struct pollfd p {
                out_, POLLIN, 0
            };
            // The time left is tested before poll sees it: a negative timeout would make poll wait
            // without limit.
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return "error no answer in time";
            }
            char chunk[65536];
            const ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return "error the driver ended";
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Declared first and so destroyed last, after the destructor's body has dealt with the driver
    // that uses this folder as its HOME.
    harness::ScratchFolder home_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_, first_;
};

// The browser, started, or the reason the test cannot run here.
std::unique_ptr<Browser> start_browser(const std::string& folder, std::string& why_not) {
    if (access(kNode, X_OK) != 0) {
        why_not = "node is not installed (scripts/deps.sh test installs it)";
        return nullptr;
    }
    if (access("/usr/bin/less", X_OK) != 0) {
        why_not = "less is not installed";
        return nullptr;
    }
    auto browser = std::make_unique<Browser>(folder);
    const std::string& first = browser->first_answer();
    if (first.rfind("skip ", 0) == 0) {
        // Drops the five characters of "skip ". The reason is copied out before the return
        // destroys the browser that owns the answer.
        why_not = first.substr(5);
        return nullptr;
    }
    if (first != "ready") ADD_FAILURE() << "the driver said: " << first;
    return browser;
}

// Every process of the session cemenu leads: cemenu, the viewer, the
// feeder.
std::vector<pid_t> session_of(pid_t leader) {
    std::vector<pid_t> all = {leader};
    // The list grows while it is walked, so children of children are found too. An index is used
    // because push_back may move the elements and leave an iterator dangling.
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (pid_t child : harness::children_of(all[i])) all.push_back(child);
    }
    return all;
}

// The five moments both terminals are captured at, in the order the keys reach them: before any
// key, after Space, after d, after Enter, and after the viewer's q.
struct Screens {
    Rows title, main, pick, document, back;
};

// The same keys on libvterm, with the same environment as the browser's
// cemenu gets.
Screens libvterm_screens(const std::string& folder) {
    pty::Options o;
    o.argv = {CEMENU_BINARY};
    o.folder = folder;
    o.env["PATH"] = "/usr/bin:/bin";
    pty::PtyTerminal t(o);
    Screens s;
    EXPECT_TRUE(t.wait_until([&] { return pty::title_shown(t); })) << t.screen_text();
    t.settle(150);
    s.title = libvterm_cells(t);
    t.send(" ");
    EXPECT_TRUE(t.wait_until([&] { return pty::main_screen_whole(t); })) << t.screen_text();
    t.settle(150);
    s.main = libvterm_cells(t);
    t.send("d");
    EXPECT_TRUE(t.wait_until([&] { return pty::confirming(t, "D"); })) << t.screen_text();
    t.settle(150);
    s.pick = libvterm_cells(t);
    t.send(pty::kEnter);
    EXPECT_TRUE(t.wait_until([&] { return t.text_at(25, 1, 18) == "SCHED_A.DOC - line"; }))
        << t.screen_text();
    t.settle(150);
    s.document = libvterm_cells(t);
    // Taken before q is sent: the main screen was already drawn once, and a later mark could lie
    // past part of its redrawing.
    const std::size_t mark = t.output_size();
    t.send("q");
    EXPECT_TRUE(t.wait_until([&] { return pty::main_screen_back(t, mark); })) << t.screen_text();
    t.settle(150);
    s.back = libvterm_cells(t);
    t.send("q\r");
    EXPECT_EQ(t.wait_exit(5000), 0);
    return s;
}

class InABrowser : public ::testing::Test {
protected:
    void SetUp() override {
        browser_ = start_browser(CEMENU_COURSE, why_not_);
        // A skip in SetUp keeps the test body from running, so the tests can use browser_ without
        // checking it for null.
        if (!browser_) GTEST_SKIP() << why_not_;
    }
    // Waits for a text the way drive.mjs's "wait" does: ROW COL TEXT.
    void wait_for(const char* what) { ASSERT_EQ(browser_->ask(std::string("wait ") + what), "ok"); }

    std::unique_ptr<Browser> browser_;
    std::string why_not_;
};

TEST_F(InABrowser, ScreensAreLibvtermsCellForCellThroughAPickADocumentAndTheQuit) {
    const Screens right = libvterm_screens(CEMENU_COURSE);
    ASSERT_EQ(browser_->ask("open").rfind("ok ", 0), 0u);
    Screens seen;
    wait_for(kTitleWait);
    seen.title = browser_->cells();
    ASSERT_EQ(browser_->ask("press Space"), "ok");
    // Title and menu are both waited for, since a capture taken when just one of them had arrived
    // could hold a half-drawn screen.
    wait_for(kMainWait);
    wait_for(kMenuWait);
    seen.main = browser_->cells();
    ASSERT_EQ(browser_->ask("type d"), "ok");
    wait_for(kConfirmWait);
    seen.pick = browser_->cells();
    ASSERT_EQ(browser_->ask("press Enter"), "ok");
    wait_for(kDocumentWait);
    seen.document = browser_->cells();
    ASSERT_EQ(browser_->ask("type q"), "ok");
    wait_for(kMainWait);
    wait_for(kMenuWait);
    seen.back = browser_->cells();

    const std::pair<const char*, std::pair<const Rows*, const Rows*>> screens[] = {
        {"title", {&seen.title, &right.title}},
        {"main screen", {&seen.main, &right.main}},
        {"a pick", {&seen.pick, &right.pick}},
        {"the document", {&seen.document, &right.document}},
        {"the main screen back", {&seen.back, &right.back}},
    };
    for (const auto& [name, pair] : screens) {
        const Difference d = compare(*pair.first, *pair.second);
        // EXPECT lets the loop go on, so one run reports on all five screens even when an early
        // one differs.
        EXPECT_EQ(d.cells, 0) << name << ": " << d.first;
        std::printf("%s: %d of 2000 cells differ\n", name, d.cells);
    }

    // xterm.js answered cemenu's question and showed that it draws REP:
    // the screens use it.
    const std::string repeats = browser_->ask("repeats");
    ASSERT_EQ(repeats.rfind("ok ", 0), 0u) << repeats;
    EXPECT_GT(std::stoi(repeats.substr(3)), 0);
    std::printf("repeats sent: %s\n", repeats.substr(3).c_str());

    ASSERT_EQ(browser_->ask("type q"), "ok");
    // Column 57 is the first after the menu's prompt. Seeing the letter there shows that the pick
    // was taken before Enter confirms it.
    wait_for("20 57 Q");
    ASSERT_EQ(browser_->ask("press Enter"), "ok");
    const std::string status = browser_->ask("status");
    ASSERT_EQ(status.rfind("ok ", 0), 0u) << status;
    // The number after "ok " is a raw wait status, hence the macros: 0 stands for a normal exit
    // with code 0.
    const int wait_status = std::stoi(status.substr(3));
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) << status;
}

TEST_F(InABrowser, ClosingTheTabEndsCemenuAndTheViewer) {
    const std::string opened = browser_->ask("open");
    ASSERT_EQ(opened.rfind("ok ", 0), 0u) << opened;
    const pid_t cemenu = static_cast<pid_t>(std::stoi(opened.substr(3)));
    wait_for(kTitleWait);
    ASSERT_EQ(browser_->ask("press Space"), "ok");
    wait_for(kMenuWait);
    ASSERT_EQ(browser_->ask("type d"), "ok");
    wait_for(kConfirmWait);
    ASSERT_EQ(browser_->ask("press Enter"), "ok");
    wait_for(kDocumentWait);
    // Collected while the viewer runs. Once cemenu is gone its children get another parent, and
    // walking down from its pid would no longer find them.
    const std::vector<pid_t> session = session_of(cemenu);
    bool viewer = false;
    for (pid_t p : session) viewer = viewer || harness::name_of(p) == "less";
    // Without a viewer in the list, the wait below could succeed without showing anything about
    // how the viewer ends.
    ASSERT_TRUE(viewer) << "no less among the " << session.size() << " processes of the session";

    // Read before the command is sent, so the time printed includes the driver's own answer.
    const auto closed = Clock::now();
    ASSERT_EQ(browser_->ask("close"), "ok");
    const auto all_gone = [&] {
        for (pid_t p : session) {
            if (!harness::gone(p)) return false;
        }
        return true;
    };
    while (!all_gone() && Clock::now() - closed < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - closed).count();
    std::printf("the tab closed: cemenu and the viewer gone %.0f ms after it was asked to close\n",
                ms);
    std::string left;
    for (pid_t p : session) {
        if (!harness::gone(p)) left += " " + harness::name_of(p) + "(" + std::to_string(p) + ")";
    }
    EXPECT_TRUE(left.empty()) << "still running 2 s after the tab closed:" << left;
    // Reached after a failed check too, since that is an EXPECT: processes that outlived the tab
    // do not outlive the test.
    for (pid_t p : session) {
        if (!harness::gone(p)) kill(p, SIGKILL);
    }
    // As after a hang-up.
    const std::string status = browser_->ask("status");
    ASSERT_EQ(status.rfind("ok ", 0), 0u) << status;
    const int wait_status = std::stoi(status.substr(3));
    // SIGHUP is 1, so the exit code expected is 129, a raw status of 33024. Cemenu has to exit by
    // itself with that code; being killed by the signal would fail WIFEXITED.
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 128 + SIGHUP) << status;
}

}  // namespace
}  // namespace cemenu::browser
