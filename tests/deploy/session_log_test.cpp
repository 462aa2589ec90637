// The session log as a deployer reads it, from a real receiver of the
// system log: what each session's terminal showed, the documents that
// could not be opened, and how the session ended.
#include <filesystem>

#include "deploy.h"
#include "harness/cemenu_screens.h"
#include "harness/pty_terminal.h"

namespace cemenu::deploy {
namespace {

namespace fs = std::filesystem;
using harness::ScratchFolder;

class SessionLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!receiver_.usable()) GTEST_SKIP() << receiver_.why_not();
        fs::copy(CEMENU_COURSE, course_.path(),
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }
    std::unique_ptr<pty::PtyTerminal> start(
        const std::map<std::string, std::string>& env, int answer_delay_ms = 0,
        LogReceiver::Logger logger = LogReceiver::Logger::kThere) {
        pty::Options o;
        o.answer_delay_ms = answer_delay_ms;
        o.argv = receiver_.prefix(logger);
        o.argv.push_back(CEMENU_BINARY);
        o.folder = course_.path();
        o.env["PATH"] = "/usr/bin:/bin";
        o.env["LANG"] = "C.UTF-8";
        for (const auto& [name, value] : env) o.env[name] = value;
        return std::make_unique<pty::PtyTerminal>(o);
    }
    static void to_the_menu(pty::PtyTerminal& t) {
        ASSERT_TRUE(t.wait_until([&] { return pty::title_shown(t); })) << t.screen_text();
        t.send(" ");
        ASSERT_TRUE(t.wait_until([&] { return pty::menu_waiting(t); })) << t.screen_text();
    }

    LogReceiver receiver_;
    ScratchFolder course_{"cemenu-course"};
};

TEST_F(SessionLogTest, TheStartAMissingDocumentAndTheQuitAreLogged) {
    fs::remove(course_.at("SCHED_A.DOC"));
    auto t = start({{"TERM", "xterm-256color"}});
    to_the_menu(*t);
    const std::string start = receiver_.wait_for("session start: ");
    // The pty's name as cemenu saw it.
    EXPECT_NE(start.find(", terminal /dev/pts/"), std::string::npos) << start;
    const std::string after_tty = start.substr(start.find(", TERM="));
    EXPECT_EQ(after_tty,
              ", TERM=xterm-256color (terminfo entry, answered, REP drawn, no multiplexer known), "
              "locale C.UTF-8 from LANG=C.UTF-8, character set UTF-8, course " +
                  course_.path())
        << start;
    EXPECT_EQ(start.rfind("session start: user root, ", 0) == 0, geteuid() == 0) << start;

    t->send("d\r");
    ASSERT_TRUE(t->wait_until([&] {
        return t->screen_text().find("Press any key") != std::string::npos;
    })) << t->screen_text();
    EXPECT_EQ(receiver_.wait_for("document not opened: "),
              "document not opened: Cannot open SCHED_A.DOC: no such file in " + course_.path());
    t->send(" ");
    ASSERT_TRUE(t->wait_until([&] { return pty::menu_waiting(*t); })) << t->screen_text();
    t->send("q\r");
    EXPECT_NE(t->wait_exit(10000), -1);
    EXPECT_EQ(receiver_.wait_for("session end: "), "session end: quit from the menu");
}

// The logger may come or go while a session runs: one that comes after the
// start still gets the session's end, and one whose /dev/log is removed
// still gets the lines sent where the session reached it.
TEST_F(SessionLogTest, TheEndReachesALoggerThatCameOrWhosePathWentDuringTheSession) {
    for (const LogReceiver::Logger logger :
         {LogReceiver::Logger::kComesLater, LogReceiver::Logger::kPathGoesLater}) {
        const bool there_at_start = logger == LogReceiver::Logger::kPathGoesLater;
        SCOPED_TRACE(there_at_start ? "the path goes" : "the logger comes");
        receiver_.forget();
        auto t = start({{"TERM", "xterm-256color"}}, 0, logger);
        to_the_menu(*t);
        if (there_at_start) {
            EXPECT_NE(receiver_.wait_for("session start: "), "");
        }
        ASSERT_TRUE(receiver_.change_logger());
        t->send("q\r");
        EXPECT_EQ(t->wait_exit(10000), 0);
        EXPECT_EQ(receiver_.wait_for("session end: "), "session end: quit from the menu");
    }
}

// The title does not wait for the terminal's answers, and the start line
// waits for what they show: an answer that comes after the title is in
// it, and a terminal that never answers is logged as such once the time
// for its answers is up, with no key typed.
TEST_F(SessionLogTest, TheStartLineSaysWhatTheTerminalShowedAfterTheTitle) {
    struct Case {
        int answer_delay_ms;  // -1: never
        const char* showed;
    };
    const Case cases[] = {
        {400, "(terminfo entry, answered, REP drawn, no multiplexer known)"},
        {-1, "(terminfo entry, no answer in time, REP not drawn, no multiplexer known)"},
    };
    std::size_t logged = 0;
    for (const Case& k : cases) {
        auto t = start({{"TERM", "xterm-256color"}}, k.answer_delay_ms);
        ASSERT_TRUE(t->wait_until([&] { return pty::title_shown(*t); })) << t->screen_text();
        EXPECT_TRUE(t->answers().empty()) << "the title waited for the answer";
        std::string line;
        // The terminal is read meanwhile: its answer comes when it is due.
        t->wait_until(
            [&] {
                std::size_t starts = 0;
                for (const std::string& l : receiver_.cemenu_lines()) {
                    if (l.rfind("session start: ", 0) == 0 && ++starts > logged) line = l;
                }
                return !line.empty();
            },
            5000);
        ++logged;
        EXPECT_NE(line.find(k.showed), std::string::npos) << line;
        t->send(" ");
        ASSERT_TRUE(t->wait_until([&] { return pty::menu_waiting(*t); })) << t->screen_text();
        t->send("q\r");
        EXPECT_NE(t->wait_exit(10000), -1);
    }
}

// How a session ends, and a terminal cemenu refuses, as the deployer sees
// them; what the terminal showed for a TERM terminfo lacks.
TEST_F(SessionLogTest, EachWayASessionEndsIsLogged) {
    {
        auto t = start({{"TERM", "foot-extra-nonexistent"}});
        to_the_menu(*t);
        const std::string line = receiver_.wait_for("session start: ");
        EXPECT_NE(line.find("TERM=foot-extra-nonexistent (not in terminfo: the built-in plain "
                            "ANSI description, "),
                  std::string::npos)
            << line;
        kill(t->pid(), SIGTERM);
        EXPECT_NE(t->wait_exit(10000), -1);
        EXPECT_EQ(receiver_.wait_for("session end: "), "session end: signal SIGTERM");
    }
    {
        auto t = start({{"TERM", "xterm"}});
        to_the_menu(*t);
        t->hang_up();
        EXPECT_NE(t->wait_exit(10000), -1);
        EXPECT_TRUE(eventually([&] {
            const auto lines = receiver_.cemenu_lines();
            return !lines.empty() &&
                   lines.back() == "session end: hang-up (the terminal went away)";
        })) << receiver_.cemenu_lines().back();
    }
    {
        auto t = start({{"TERM", "dumb"}});
        EXPECT_NE(t->wait_exit(10000), -1);
        EXPECT_EQ(receiver_.wait_for("not started: "),
                  "not started: cemenu: this terminal cannot move its cursor (TERM=dumb)");
    }
}

// The check says whether a system logger takes the session log: one
// listens in the namespace, none where /dev/log is missing.
TEST_F(SessionLogTest, TheCheckSaysWhetherTheSessionLogIsKept) {
    std::string prefix;
    for (const std::string& a : receiver_.prefix()) prefix += a + " ";
    const std::string check = std::string(CEMENU_BINARY) + " --check </dev/null 2>&1";
    const std::string inside = shell("cd " + course_.path() + " && " + prefix + check);
    EXPECT_NE(inside.find("\nok: a system logger takes the session log at /dev/log: journalctl -t "
                          "cemenu, or /var/log/syslog\n"),
              std::string::npos)
        << inside;
    if (fs::exists("/dev/log")) return;
    const std::string outside = shell("cd " + course_.path() + " && " + check);
    EXPECT_NE(outside.find("\nnote: nothing takes the session log at /dev/log (No such file or "
                           "directory): sessions are not logged"),
              std::string::npos)
        << outside;
}

}  // namespace
}  // namespace cemenu::deploy
