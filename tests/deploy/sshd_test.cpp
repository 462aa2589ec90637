// The forced command through a real SSH server, started by the test on a
// free 127.0.0.1 port with its own host key, as the README sets it up: the
// student's key may run cemenu and nothing else.
#include <dirent.h>
#include <limits.h>

#include <filesystem>

#include "deploy.h"
#include "harness/cemenu_screens.h"
#include "harness/pty_terminal.h"
#include "harness/scratch_folder.h"

namespace cemenu::deploy {
namespace {

namespace fs = std::filesystem;
using harness::ScratchFolder;

// The processes whose current folder is `folder`: the forced command's,
// and whatever it started.
std::vector<pid_t> processes_in(const std::string& folder) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        char cwd[PATH_MAX];
        const std::string link = "/proc/" + std::string(entry->d_name) + "/cwd";
        const ssize_t n = readlink(link.c_str(), cwd, sizeof cwd - 1);
        if (n > 0 && std::string(cwd, static_cast<std::size_t>(n)) == folder) found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// The README's locale for a forced command: LC_ALL wins over whatever
// locale variable the client sends.
const std::string kReadmeSetEnv = "SetEnv LANG=C.UTF-8 LC_ALL=C.UTF-8";

class RealSshServer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"/usr/sbin/sshd", "/usr/bin/ssh", "/usr/bin/ssh-keygen"}) {
            if (!installed(program)) GTEST_SKIP() << program << " is not installed (openssh)";
        }
        if (geteuid() != 0) GTEST_SKIP() << "sshd logs a user in only when run as root";
        fs::copy(CEMENU_COURSE, course_.path(),
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
        int status = -1;
        const std::string keys =
            shell("/usr/bin/ssh-keygen -q -t ed25519 -N '' -f " + dir_.at("host_key") +
                      " && /usr/bin/ssh-keygen -q -t "
                      "ed25519 -N '' -f " +
                      dir_.at("student_key"),
                  &status);
        ASSERT_EQ(status, 0) << keys;
        // The README's authorized_keys line; the course is the folder the
        // command starts in.
        write_file(dir_.at("authorized_keys"),
                   "restrict,pty,command=\"cd " + course_.path() + " && exec " + CEMENU_BINARY +
                       "\" " + read_file(dir_.at("student_key.pub")),
                   0600);
        status = -1;
        shell("/usr/bin/unshare --mount --propagation private /bin/true", &status);
        private_run_ = status == 0;
        start_sshd(kReadmeSetEnv);
    }
    // sshd with this configuration and `set_env` (its SetEnv line), its
    // sessions' system log going to `log` when one is given.
    void start_sshd(const std::string& set_env, LogReceiver* log = nullptr) {
        sshd_.reset();
        fs::remove(dir_.at("sshd.pid"));
        port_ = free_port();
        write_file(dir_.at("sshd_config"),
                   "Port " + std::to_string(port_) +
                       "\nListenAddress 127.0.0.1\n"
                       "HostKey " +
                       dir_.at("host_key") + "\nPidFile " + dir_.at("sshd.pid") +
                       "\nAuthorizedKeysFile " + dir_.at("authorized_keys") +
                       "\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                       "PrintMotd no\nPrintLastLog no\nLogLevel ERROR\n"
                       // Debian's stock configuration takes the client's locale.
                       "AcceptEnv LANG LC_*\n" +
                       set_env + "\n");
        int status = -1;
        std::string test_line;
        for (const std::string& a : with_privsep({"/usr/sbin/sshd", "-t", "-f"})) {
            test_line += (a.find(' ') == std::string::npos ? a : "'" + a + "'") + " ";
        }
        const std::string check = shell(test_line + dir_.at("sshd_config"), &status);
        ASSERT_EQ(status, 0) << check;
        std::vector<std::string> argv;
        if (log != nullptr) argv = log->prefix();
        for (const char* a : {"/usr/sbin/sshd", "-D", "-e", "-f"}) argv.emplace_back(a);
        argv.push_back(dir_.at("sshd_config"));
        sshd_ = std::make_unique<Daemon>(with_privsep(argv));
        ASSERT_TRUE(eventually([&] { return fs::exists(dir_.at("sshd.pid")); }))
            << "sshd did not start";
    }
    // sshd needs its privilege separation folder, /run/sshd, which its
    // service makes at boot. Where a mount namespace can be had, sshd gets a
    // /run of its own that holds one, so that test runs at the same time
    // never take each other's away; else it is made here if missing, and
    // taken away again at the end.
    std::vector<std::string> with_privsep(const std::vector<std::string>& argv) {
        if (!private_run_) {
            if (!fs::exists("/run/sshd")) {
                made_privsep_ = fs::create_directory("/run/sshd") || made_privsep_;
                chmod("/run/sshd", 0755);
            }
            return argv;
        }
        std::vector<std::string> out = {
            "/usr/bin/unshare",
            "--mount",
            "--propagation",
            "private",
            "/bin/sh",
            "-c",
            "mount -t tmpfs cemenu-run /run && mkdir -m 755 /run/sshd && exec \"$@\"",
            "sh"};
        out.insert(out.end(), argv.begin(), argv.end());
        return out;
    }
    void TearDown() override {
        sshd_.reset();
        if (made_privsep_) fs::remove("/run/sshd");
    }

    // The student's ssh client on a terminal; `command` is what they ask
    // to run (nothing: a login). `lc_ctype`, when given, is sent as a Mac's
    // ssh sends it.
    std::unique_ptr<pty::PtyTerminal> student(const std::vector<std::string>& command = {},
                                              const std::string& lc_ctype = {}) {
        pty::Options o;
        o.argv = {"/usr/bin/ssh",
                  "-o",
                  "SendEnv=LC_CTYPE",
                  "-tt",
                  "-F",
                  "/dev/null",
                  "-p",
                  std::to_string(port_),
                  "-i",
                  dir_.at("student_key"),
                  "-o",
                  "BatchMode=yes",
                  "-o",
                  "StrictHostKeyChecking=no",
                  "-o",
                  "UserKnownHostsFile=/dev/null",
                  "-o",
                  "LogLevel=ERROR",
                  "root@127.0.0.1"};
        o.argv.insert(o.argv.end(), command.begin(), command.end());
        o.env["TERM"] = "xterm-256color";
        if (!lc_ctype.empty()) o.env["LC_CTYPE"] = lc_ctype;
        return std::make_unique<pty::PtyTerminal>(o);
    }
    static void to_the_menu(pty::PtyTerminal& t) {
        ASSERT_TRUE(t.wait_until([&] { return pty::title_shown(t); }, 30000)) << t.screen_text();
        t.send(" ");
        ASSERT_TRUE(t.wait_until([&] { return pty::menu_waiting(t); }, 20000)) << t.screen_text();
    }

    ScratchFolder dir_{"cemenu-sshd"}, course_{"cemenu-course"};
    int port_ = 0;
    bool made_privsep_ = false;
    bool private_run_ = false;
    std::unique_ptr<Daemon> sshd_;
};

TEST_F(RealSshServer, TheMenuWorksAndItsQuitEndsTheSession) {
    auto t = student();
    to_the_menu(*t);
    // The viewer, in the locale the server sets.
    t->send("d\r");
    ASSERT_TRUE(t->wait_until(
        [&] {
            return t->row_text(25).find("SCHED_A.DOC - line 1") == 0 &&
                   t->screen_text().find("SCHEDULE A") != std::string::npos;
        },
        20000))
        << t->screen_text();
    t->send("q");
    ASSERT_TRUE(t->wait_until([&] { return pty::main_screen_whole(*t); }, 20000))
        << t->screen_text();
    EXPECT_EQ(t->text_at(3, 17, 1), "╔");  // boxes in UTF-8: LANG came from the server
    t->send("q\r");
    const int status = t->wait_exit(20000);
    ASSERT_NE(status, -1) << "the session did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(eventually([&] { return processes_in(course_.path()).empty(); }, 10000));
}

TEST_F(RealSshServer, ACommandAskedForRunsCemenuInstead) {
    auto t = student({"--", "id"});
    to_the_menu(*t);
    EXPECT_EQ(t->output().find("uid="), std::string::npos);
    t->send("q\r");
    EXPECT_NE(t->wait_exit(20000), -1);
    EXPECT_EQ(t->output().find("uid="), std::string::npos);
}

TEST_F(RealSshServer, NothingIsLeftRunningAfterTheClientIsKilled) {
    auto t = student();
    to_the_menu(*t);
    t->send("a\r");  // the viewer runs too
    ASSERT_TRUE(t->wait_until([&] { return t->row_text(25).find("INSTRUCT.DOC - ") == 0; }, 20000))
        << t->screen_text();
    ASSERT_GE(processes_in(course_.path()).size(), 2u);  // cemenu and less
    kill(t->pid(), SIGKILL);
    EXPECT_NE(t->wait_exit(10000), -1);
    EXPECT_TRUE(eventually([&] { return processes_in(course_.path()).empty(); }, 20000))
        << processes_in(course_.path()).size() << " left";
}

// A Mac's ssh sends LC_CTYPE=UTF-8, no Linux locale, and Debian's sshd
// takes it: with LANG alone set on the server it wins and the boxes are
// single lines; the README's SetEnv wins over it. The session log says
// which variable gave the locale.
TEST_F(RealSshServer, TheReadmesSetEnvWinsOverTheClientsLocale) {
    LogReceiver log;
    if (!log.usable()) GTEST_SKIP() << log.why_not();
    struct Case {
        std::string set_env;
        bool utf8;
        const char* locale;
    };
    const Case cases[] = {
        {"SetEnv LANG=C.UTF-8", false,
         "locale C (LC_CTYPE=UTF-8 is not installed), character set ASCII"},
        {kReadmeSetEnv, true, "locale C.UTF-8 from LC_ALL=C.UTF-8, character set UTF-8"},
    };
    for (const Case& c : cases) {
        start_sshd(c.set_env, &log);
        auto t = student({}, "UTF-8");
        to_the_menu(*t);
        ASSERT_TRUE(t->wait_until([&] { return pty::main_screen_whole(*t); }, 20000))
            << t->screen_text();
        EXPECT_EQ(t->text_at(3, 17, 1) == "╔", c.utf8) << c.set_env << "\n" << t->screen_text();
        const std::string start = log.wait_for("session start: ");
        EXPECT_NE(start.find(c.locale), std::string::npos) << c.set_env << ": " << start;
        t->send("q\r");
        EXPECT_NE(t->wait_exit(20000), -1);
        EXPECT_EQ(log.wait_for("session end: "), "session end: quit from the menu");
        log.forget();
    }
}

}  // namespace
}  // namespace cemenu::deploy
