// cemenu behind the programs that draw for it in real use: tmux and GNU
// screen from Debian with TERM=xterm-256color (as forced, or as on the far
// side of ssh with TMUX or STY hidden) and mosh on 127.0.0.1. Their panes
// are read back with tmux's capture-pane and compared cell for cell with
// the screens a terminal that draws everything shows.
#include <signal.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"
#include "harness/shell_command.h"

namespace cemenu::e2e {
namespace {

using namespace std::chrono_literals;

std::string run(const std::string& command) {
    return harness::run_shell(command).output;
}

bool have(const char* program) {
    return run(std::string("command -v ") + program + " 2>/dev/null").find('/') == 0;
}

// A tmux server of its own with one 80x25 pane running `command`.
class Tmux {
public:
    explicit Tmux(const std::string& command) {
        run(tmux() + " -f /dev/null new-session -d -x 80 -y 25 '" + command + "' 2>&1");
    }
    ~Tmux() {
        client_.reset();
        run(tmux() + " kill-server 2>/dev/null");
    }

    // Reads the pane back as a user attached to this server sees it: drawn
    // by a tmux client in a pane of another tmux. A pane's own capture
    // leaves out cells erased in colour.
    void attach_a_client() {
        run(tmux() + " set -g status off 2>&1");
        client_ = std::make_unique<Tmux>("env -u TMUX TERM=tmux-256color tmux -S " +
                                         folder_.at("socket") + " attach");
    }

    std::string capture(bool escapes) const {
        if (client_ && escapes) return client_->capture(true);
        return run(tmux() + " capture-pane -p" + (escapes ? " -e -N" : "") + " 2>/dev/null");
    }
    std::string pane_title() const {
        return run(tmux() + " display -p '#{pane_title}' 2>/dev/null");
    }
    void send_keys(const std::string& keys) const {
        run(tmux() + " send-keys " + keys + " 2>/dev/null");
    }
    bool wait_for(const std::string& text, int ms = 10000) const {
        for (int waited = 0; waited < ms; waited += 50) {
            if (capture(false).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // Waits until the pane has not changed for a while.
    void settle() const {
        std::string last = capture(true);
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(150ms);
            std::string now = capture(true);
            if (now == last) return;
            last = std::move(now);
        }
    }
    std::string folder() const { return folder_.path(); }

private:
    std::string tmux() const { return "tmux -S " + folder_.at("socket"); }
    harness::ScratchFolder folder_{"cemenu-tmux"};
    std::unique_ptr<Tmux> client_;
};

// What a terminal shows for a pane captured with its attributes.
class Shown {
public:
    explicit Shown(const std::string& capture) : view_(idle()) {
        std::string bytes;
        for (const char c : capture.substr(0, capture.find_last_not_of('\n') + 1)) {
            if (c == '\n') bytes += '\r';
            bytes += c;
        }
        view_.scribble(bytes);
    }
    const pty::PtyTerminal& terminal() const { return view_; }

private:
    static pty::Options idle() {
        pty::Options o;
        o.argv = {"/bin/sleep", "60"};
        return o;
    }
    pty::PtyTerminal view_;
};

// Every cell a user sees, a row a line: glyph and background everywhere,
// colour and bold where there is a glyph to show them. The clock (row 2)
// is left out: two runs need not show the same second.
ScreenRows seen(const pty::PtyTerminal& t) {
    ScreenRows rows;
    for (int row = 1; row <= 25; ++row) {
        std::string out = std::to_string(row) + ":";
        for (int col = 1; col <= 80; ++col) {
            const pty::CellView c = t.cell(row, col);
            const bool clock = row == 2 && col <= 10;
            const bool blank = c.glyph == " ";
            out += (clock ? "?" : c.glyph) + "/" + std::to_string(c.background) +
                   (blank ? "" : "/" + std::to_string(c.foreground) + (c.bold ? "b" : "")) +
                   (c.reverse ? "r" : "") + " ";
        }
        rows.push_back(out);
    }
    return rows;
}

// The title and main screens a terminal that draws everything shows.
const Screens& right_screens() {
    static const Screens screens = [] {
        CourseFolder course;
        pty::PtyTerminal t(cemenu_options(course.path()));
        Screens s = title_and_main(t, seen);
        t.send("q\r");
        t.wait_exit();
        return s;
    }();
    return screens;
}

// cemenu in the course folder with TERM forced, as a shell command line.
std::string cemenu_command(const CourseFolder& course, const std::string& environment) {
    return "cd " + course.path() + " && env -u TMUX " + environment +
           " LANG=C.UTF-8 PATH=" + CEMENU_STANDINS +
           ":/usr/bin:/bin CEMENU_STANDIN_LOG=" + course.log() + " " + CEMENU_BINARY;
}

// Takes the pane through the title to the main screen, comparing both.
void expect_exact_screens(const Tmux& tmux, const char* what) {
    const Screens& right = right_screens();
    ASSERT_TRUE(tmux.wait_for("Press any key to start")) << what << "\n" << tmux.capture(false);
    tmux.settle();
    EXPECT_EQ(first_difference(seen(Shown(tmux.capture(true)).terminal()), right.title), "")
        << what << ": the title";
    tmux.send_keys("Space");
    ASSERT_TRUE(tmux.wait_for("ONLY TAKE 1 OF THE 3 TESTS")) << what << "\n" << tmux.capture(false);
    tmux.settle();
    EXPECT_EQ(first_difference(seen(Shown(tmux.capture(true)).terminal()), right.main), "")
        << what << ": the main screen";
    tmux.send_keys("q Enter");
    // The quit leaves what the shell had, or where nothing gives that back
    // (GNU screen without its alternate screen, mosh) a clean screen in
    // the terminal's own colours: no menu, no black rows.
    for (int i = 0; i < 100 && tmux.capture(false).find("ONLY TAKE 1") != std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    tmux.settle();
    const Shown after(tmux.capture(true));
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const pty::CellView c = after.terminal().cell(row, col);
            ASSERT_TRUE(c.glyph == " " && c.background == -1 && !c.reverse)
                << what << ": after the quit, row " << row << " col " << col << "\n"
                << tmux.capture(false);
        }
    }
}

TEST(Multiplexers, TmuxWithTermForcedToXtermShowsEveryCell) {
    if (!have("tmux")) GTEST_SKIP() << "tmux is not installed";
    CourseFolder course;
    // As on the far side of ssh: TMUX hidden; tmux answers for its pane.
    Tmux tmux(cemenu_command(course, "TERM=xterm-256color") + "; sleep 30");
    tmux.attach_a_client();
    expect_exact_screens(tmux, "tmux, TERM=xterm-256color, no TMUX");
}

TEST(Multiplexers, GnuScreenWithTermForcedToXtermShowsEveryCell) {
    if (!have("tmux") || !have("screen")) GTEST_SKIP() << "tmux or GNU screen is not installed";
    struct Case {
        const char* what;
        const char* environment;
    };
    const Case cases[] = {
        {"screen, TERM=xterm-256color (STY set)", "TERM=xterm-256color"},
        // As screen on the far side of ssh: its answer tells.
        {"screen, TERM=xterm-256color, no STY", "-u STY TERM=xterm-256color"},
    };
    for (const Case& k : cases) {
        CourseFolder course;
        harness::ScratchFolder screens{"cemenu-screen"};
        chmod(screens.path().c_str(), 0700);
        screens.write("screenrc", "startup_message off\nhardstatus ignore\n");
        const std::string command = cemenu_command(course, k.environment);
        // The window outlives cemenu, to show what the quit left.
        Tmux tmux("env -u TMUX SCREENDIR=" + screens.path() + " screen -c " +
                  screens.at("screenrc") + " sh -c \"" + command + "; sleep 30\"; sleep 30");
        expect_exact_screens(tmux, k.what);
    }
}

// mosh's server answers for its screen and repeats nothing.
TEST(Multiplexers, MoshOnThisMachineShowsEveryCell) {
    if (!have("tmux") || !have("mosh-server") || !have("mosh-client")) {
        GTEST_SKIP() << "mosh or tmux is not installed";
    }
    CourseFolder course;
    // The session outlives cemenu, to show what the quit left.
    const std::string started =
        run("LANG=C.UTF-8 mosh-server new -i 127.0.0.1 -- /bin/sh -c '" +
            cemenu_command(course, "TERM=xterm-256color") + "; sleep 30' 2>&1");
    std::smatch connect, detached;
    if (!std::regex_search(started, connect,
                           std::regex("MOSH CONNECT ([0-9]+) ([A-Za-z0-9/+]+)"))) {
        GTEST_SKIP() << "mosh-server could not start here: " << started;
    }
    const bool have_pid =
        std::regex_search(started, detached, std::regex("detached, pid = ([0-9]+)"));
    {
        // The client erases in colour where its TERM says so, which a
        // pane's capture would not show.
        Tmux tmux("env -u TMUX TERM=tmux-256color LANG=C.UTF-8 MOSH_KEY=" + connect[2].str() +
                  " mosh-client 127.0.0.1 " + connect[1].str() + "; sleep 30");
        expect_exact_screens(tmux, "mosh, TERM=xterm-256color");
    }
    if (have_pid) kill(std::stoi(detached[1].str()), SIGTERM);
}

// tmux keeps a stack of window titles though its own entry says nothing
// of it; across ssh (no TMUX) its answer tells cemenu it is there.
TEST(Multiplexers, InsideTmuxTheWindowTitleComesBackAfterAViewerSetsItsOwn) {
    if (!have("tmux")) GTEST_SKIP() << "tmux is not installed";
    for (const char* environment : {"TERM=tmux-256color", "TERM=xterm-256color"}) {
        CourseFolder course;
        Tmux tmux("printf \"\\033]2;the user title\\007\"; " +
                  cemenu_command(course, std::string(environment) + " CEMENU_STANDIN_MODE=modes") +
                  "; sleep 30");
        ASSERT_TRUE(tmux.wait_for("Press any key to start")) << tmux.capture(false);
        tmux.send_keys("Space");
        ASSERT_TRUE(tmux.wait_for("ONLY TAKE 1")) << tmux.capture(false);
        EXPECT_EQ(tmux.pane_title(), "the user title\n") << environment;
        tmux.send_keys("a Enter");
        ASSERT_TRUE(tmux.wait_for("VEL-DOR")) << tmux.capture(false);
        for (int i = 0; i < 100 && course.read("standin.pid").empty(); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        tmux.settle();
        EXPECT_EQ(tmux.pane_title(), "the user title\n") << environment << ": after the viewer";
        tmux.send_keys("q Enter");
        tmux.settle();
        EXPECT_EQ(tmux.pane_title(), "the user title\n") << environment << ": after the end";
    }
}

}  // namespace
}  // namespace cemenu::e2e
