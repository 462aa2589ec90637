// Printing through a real CUPS scheduler, started by the test on its own
// port and folder, with a queue whose backend keeps what it is sent: what
// the queue received must be TESTS.DOC decoded, byte for byte.
#include <pwd.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "command/document_decoder.h"
#include "deploy.h"
#include "harness/cemenu_screens.h"
#include "harness/pty_terminal.h"
#include "harness/scratch_folder.h"
#include "harness/unprivileged.h"

namespace cemenu::deploy {
namespace {

namespace fs = std::filesystem;
using harness::ScratchFolder;

class RealScheduler : public ::testing::Test {
protected:
    // What the machine lacks skips the test, while a queue that cannot be set up on a running
    // scheduler fails it. The order matters: the port goes into the configuration, the
    // configuration must exist before cupsd starts, and lpadmin needs a scheduler that answers.
    void SetUp() override {
        for (const char* program :
             {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/bin/lp", "/usr/bin/lpstat",
              "/usr/sbin/cupsdisable", "/usr/sbin/cupsenable", "/usr/sbin/cupsreject"}) {
            if (!installed(program)) GTEST_SKIP() << program << " is not installed (cups)";
        }
        // As root cupsd runs its jobs as an unprivileged user: lp, as on
        // Debian.
        if (geteuid() == 0 && getpwnam("lp") == nullptr) GTEST_SKIP() << "no user lp";
        port_ = free_port();
        server_ = "127.0.0.1:" + std::to_string(port_);
        write_configuration();
        // With -f cupsd stays in the foreground, so the process started here is the scheduler
        // itself and can be stopped through cupsd_.
        cupsd_ = std::make_unique<Daemon>(std::vector<std::string>{"/usr/sbin/cupsd", "-f", "-c",
                                                                   dir_.at("etc/cupsd.conf"), "-s",
                                                                   dir_.at("etc/cups-files.conf")});
        if (!eventually([&] { return scheduler_says() == "scheduler is running\n"; })) {
            GTEST_SKIP() << "cupsd did not start here: "
                         << read_file(dir_.at("log/error_log")).substr(0, 2000);
        }
        // The raw queue applies no filters, so the backend gets the bytes lp handed over. After
        // -p, -E enables the queue and makes it accept jobs. The second call makes it the default,
        // which is where lp sends a job that names no destination.
        ASSERT_EQ(admin("-p capture -E -v capture:/ -m raw"), 0);
        ASSERT_EQ(admin("-d capture"), 0);
        tests_doc_ = read_file(std::string(CEMENU_COURSE) + "/TESTS.DOC");
        fs::copy(CEMENU_COURSE, course_.path(),
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }

    void write_configuration() {
        for (const char* d :
             {"etc", "spool", "spool/tmp", "cache", "state", "log", "bin", "bin/backend", "out"}) {
            fs::create_directories(dir_.at(d));
        }
        // Under root the backend runs as another user, who must be able to pass through this
        // folder to reach out.
        chmod(dir_.path().c_str(), 0755);
        chmod(dir_.at("out").c_str(), 0777);  // the backend runs as lp
        write_file(dir_.at("etc/cupsd.conf"), "Listen " + server_ +
                                                  "\n"
                                                  "Browsing No\nWebInterface No\n"
                                                  "DefaultAuthType None\nLogLevel warn\n"
                                                  "<Location />\n  Order allow,deny\n"
                                                  "  Allow all\n</Location>\n"
                                                  "<Policy default>\n  <Limit All>\n"
                                                  "    Order deny,allow\n  </Limit>\n"
                                                  "</Policy>\n");
        std::string files = "FileDevice No\nServerRoot " + dir_.at("etc") + "\nRequestRoot " +
                            dir_.at("spool") + "\nTempDir " + dir_.at("spool/tmp") + "\nCacheDir " +
                            dir_.at("cache") + "\nStateDir " + dir_.at("state") + "\nErrorLog " +
                            dir_.at("log/error_log") + "\nAccessLog " + dir_.at("log/access_log") +
                            "\nPageLog " + dir_.at("log/page_log") + "\nPrintcap " +
                            dir_.at("etc/printcap") + "\nServerBin " + dir_.at("bin") + "\n";
        // An ordinary user cannot switch to another account, so these lines are written for root
        // alone.
        if (geteuid() == 0) files += "User lp\nGroup lp\nSystemGroup root\n";
        write_file(dir_.at("etc/cups-files.conf"), files);
        // CUPS' own filters and helpers, and one backend of ours: it keeps
        // each job's bytes as they arrive.
        for (const auto& entry : fs::directory_iterator("/usr/lib/cups")) {
            // Leaving out the system's backend folder keeps bin/backend as created above, with
            // capture as its one entry.
            if (entry.path().filename() != "backend") {
                fs::create_symlink(entry.path(),
                                   dir_.at("bin") + "/" + entry.path().filename().string());
            }
        }
        // CUPS runs a backend without arguments to list its devices, hence the first line. For a
        // job, $1 is the job id and $6 the file to print; without a sixth argument "${6:--}"
        // becomes "-" and cat reads standard input. The bytes go to .job-7, say, and are renamed
        // to job-7 when complete, so a reader of the folder does not find half a job.
        write_file(dir_.at("bin/backend/capture"),
                   "#!/bin/sh\n"
                   "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
                   "cat \"${6:--}\" >\"" +
                       dir_.at("out") + "/.job-$1\" && mv \"" + dir_.at("out") + "/.job-$1\" \"" +
                       dir_.at("out") + "/job-$1\"\n",
                   0755);
    }

    std::string scheduler_says() { return shell("/usr/bin/lpstat -h " + server_ + " -r"); }
    // On failure lpadmin's own output is recorded here, and the caller's ASSERT_EQ then ends the
    // test.
    int admin(const std::string& arguments) {
        int status = -1;
        const std::string out = shell("/usr/sbin/lpadmin -h " + server_ + " " + arguments, &status);
        if (status != 0) ADD_FAILURE() << "lpadmin " << arguments << ": " << out;
        return status;
    }
    std::vector<std::string> jobs_printed() const {
        std::vector<std::string> jobs;
        for (const auto& entry : fs::directory_iterator(dir_.at("out"))) {
            // rfind from position 0 tests for a prefix, so a .job- file still being written is
            // passed over. The order of a directory listing is unspecified, which is why the tests
            // wait for exactly one job before they look at element 0.
            if (entry.path().filename().string().rfind("job-", 0) == 0) {
                jobs.push_back(read_file(entry.path().string()));
            }
        }
        return jobs;
    }

    // cemenu at its menu with the real lp, the scheduler named as a
    // deployer would (CUPS_SERVER), no lpoptions of the user's; its system
    // log goes to `log` when one is given.
    std::unique_ptr<pty::PtyTerminal> start_cemenu(LogReceiver* log = nullptr) {
        pty::Options o;
        if (log != nullptr) o.argv = log->prefix();
        o.argv.push_back(CEMENU_BINARY);
        o.folder = course_.path();
        o.env["PATH"] = "/usr/bin:/bin";
        o.env["HOME"] = course_.path();
        o.env["LANG"] = "C.UTF-8";
        o.env["CUPS_SERVER"] = server_;
        auto t = std::make_unique<pty::PtyTerminal>(o);
        EXPECT_TRUE(t->wait_until([&] { return pty::title_shown(*t); })) << t->screen_text();
        t->send(" ");
        EXPECT_TRUE(t->wait_until([&] { return pty::menu_waiting(*t); })) << t->screen_text();
        return t;
    }
    // Entry J; the notice it gives (rows 2 to 8 joined), empty when the menu
    // came back without one.
    static std::string print(pty::PtyTerminal& t) {
        const std::size_t mark = t.output_size();
        t.send("j\r");
        std::string notice;
        EXPECT_TRUE(t.wait_until(
            [&] {
                if (pty::main_screen_back(t, mark)) return true;
                if (t.screen_text().find("Press any key to return to the menu.") ==
                    std::string::npos)
                    return false;
                for (int row = 2; row <= 8; ++row) {
                    std::string text = t.row_text(row);
                    if (text.find("Press any key") != std::string::npos) break;
                    text.erase(text.find_last_not_of(' ') + 1);
                    text.erase(0, text.find_first_not_of(' '));
                    if (!text.empty()) notice += (notice.empty() ? "" : " ") + text;
                }
                return true;
            },
            30000))
            << t.screen_text();
        return notice;
    }

    // cemenu --check in the course folder as a deployer runs it, as this
    // user or (as_nobody) as an unprivileged one; its output and status.
    std::string check(bool as_nobody = false, const std::string& home = "/nonexistent") {
        const std::string command =
            "cd " + course_.path() +
            " && env -i PATH=/usr/bin:/bin TERM=xterm LANG=C.UTF-8 HOME=" + home +
            " CUPS_SERVER=" + server_ + " " + cemenu_copy() + " --check </dev/null 2>&1";
        const auto run = [&] {
            const harness::ShellRun r = harness::run_shell(command);
            return r.output + "status " + std::to_string(r.status) + "\n";
        };
        return as_nobody ? harness::as_unprivileged(run) : run();
    }
    // A copy of cemenu that any user may run, wherever the build is.
    std::string cemenu_copy() {
        const std::string copy = bin_.at("cemenu");
        if (!fs::exists(copy)) {
            fs::copy_file(CEMENU_BINARY, copy);
            chmod(bin_.path().c_str(), 0755);
            chmod(course_.path().c_str(), 0755);
        }
        return copy;
    }
    static bool has_line(const std::string& out, const std::string& line) {
        return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
    }

    ScratchFolder dir_{"cemenu-cups"}, course_{"cemenu-course"}, bin_{"cemenu-bin"};
    int port_ = 0;
    std::string server_;
    std::unique_ptr<Daemon> cupsd_;
    std::string tests_doc_;
};

TEST_F(RealScheduler, TheQueueReceivesTestsDocDecodedByteForByte) {
    auto t = start_cemenu();
    EXPECT_EQ(print(*t), "");
    // lp returns once the job is queued and the backend runs later, so the menu can be back before
    // the file exists.
    ASSERT_TRUE(eventually([&] { return jobs_printed().size() == 1; })) << "nothing printed";
    const std::string expected = decode_document(tests_doc_);
    EXPECT_EQ(jobs_printed()[0], expected);
    // Were the two equal, the comparison above would pass even if nothing had been decoded.
    EXPECT_NE(expected, tests_doc_);  // box glyphs and CR LF in it
    EXPECT_TRUE(pty::menu_waiting(*t));
}

// A stopped queue takes the job and keeps it: the menu comes back, and the
// job prints once the queue is started again.
TEST_F(RealScheduler, AStoppedQueueKeepsTheJobUntilItIsStarted) {
    ASSERT_EQ(shell("/usr/sbin/cupsdisable -h " + server_ + " capture"), "");
    auto t = start_cemenu();
    EXPECT_EQ(print(*t), "");
    // The job is listed as pending, which tells a held job from a lost one.
    EXPECT_NE(shell("/usr/bin/lpstat -h " + server_ + " -o capture"), "");
    // An absence cannot be waited for, so a job that wrongly got through has half a second to
    // appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(jobs_printed().empty());
    ASSERT_EQ(shell("/usr/sbin/cupsenable -h " + server_ + " capture"), "");
    ASSERT_TRUE(eventually([&] { return jobs_printed().size() == 1; }));
    EXPECT_EQ(jobs_printed()[0], decode_document(tests_doc_));
}

// What the README names for each: lp's own words in the notice.
TEST_F(RealScheduler, ARejectingQueueAndNoSchedulerGiveTheirNotices) {
    // Unlike a disabled queue, a rejecting one refuses the job at submission, so lp itself fails
    // and its message reaches the notice.
    ASSERT_EQ(shell("/usr/sbin/cupsreject -h " + server_ + " capture"), "");
    auto t = start_cemenu();
    EXPECT_EQ(
        print(*t),
        "Cannot print TESTS.DOC: lp ended with status 1 (/usr/bin/lp: Destination \"capture\" is "
        "not accepting jobs.)");
    // The notice takes a key before the menu returns; the second print needs the menu to receive
    // its "j".
    t->send(" ");
    ASSERT_TRUE(t->wait_until([&] { return pty::menu_waiting(*t); }));

    // The same cemenu keeps running with CUPS_SERVER naming a port where the scheduler has gone,
    // so lp finds no default destination.
    cupsd_->stop();
    EXPECT_EQ(print(*t),
              "Cannot print TESTS.DOC: lp ended with status 1 (/usr/bin/lp: Error - No default "
              "destination.)");
    // Both attempts failed before a job existed, so the backend has kept nothing.
    EXPECT_TRUE(jobs_printed().empty());
}

// The session log tells the deployer what became of each print: the
// scheduler's request id, or lp's own words.
TEST_F(RealScheduler, TheSessionLogHasEachPrintsRequestIdOrLpsWords) {
    LogReceiver log;
    if (!log.usable()) GTEST_SKIP() << log.why_not();
    auto t = start_cemenu(&log);
    EXPECT_EQ(print(*t), "");
    ASSERT_TRUE(eventually([&] { return jobs_printed().size() == 1; })) << "nothing printed";
    const std::string sent = log.wait_for("print sent: ");
    EXPECT_EQ(sent.rfind("print sent: TESTS.DOC, request id capture-", 0), 0u) << sent;
    const std::string id = sent.substr(sent.find("capture-"));
    EXPECT_NE(shell("/usr/bin/lpstat -h " + server_ + " -W completed -o capture").find(id),
              std::string::npos)
        << id;

    ASSERT_EQ(shell("/usr/sbin/cupsreject -h " + server_ + " capture"), "");
    EXPECT_NE(print(*t), "");
    EXPECT_EQ(log.wait_for("print failed: "),
              "print failed: Cannot print TESTS.DOC: lp ended with status 1 (/usr/bin/lp: "
              "Destination \"capture\" is not accepting jobs.)");
    t->send(" ");
    ASSERT_TRUE(t->wait_until([&] { return pty::menu_waiting(*t); }));
    t->send("q\r");
    EXPECT_NE(t->wait_exit(10000), -1);
    EXPECT_EQ(log.wait_for("session end: "), "session end: quit from the menu");
}

// The check with the real scheduler in each state a deployer meets: what
// it says is so, and it says what to do.
TEST_F(RealScheduler, TheCheckTellsEachStateOfTheQueueAndTheScheduler) {
    struct Case {
        const char* what;
        std::string before;  // lpadmin/cups* commands of the test's own
        std::string line;
        const char* result;
    };
    const std::string h = " -h " + server_ + " ";
    const Case cases[] = {
        {"ready", "",
         "ok: printer capture (the system default) takes jobs and prints them "
         "(lpstat -p: \"printer capture is idle.",
         "ready (0 errors, 0 warnings)"},
        {"paused", "/usr/sbin/cupsdisable" + h + "capture",
         "warning: printer capture (the system default) is paused (lpstat -p: \"printer capture "
         "disabled since ",
         "ready (0 errors, 1 warning)"},
        {"rejecting",
         "/usr/sbin/cupsenable" + h + "capture && /usr/sbin/cupsreject" + h + "capture",
         "error: printer capture (the system default) rejects jobs (lpstat -a: \"capture not "
         "accepting requests since ",
         "not ready (1 error, 0 warnings)"},
        {"no default",
         "/usr/sbin/lpadmin" + h + "-x capture && /usr/sbin/lpadmin" + h +
             "-p capture -E -v capture:/ -m raw 2>/dev/null",
         "warning: no system default printer among the queues capture (lpstat -d: \"no system "
         "default destination\"): entry J cannot print for a user without a default of their "
         "own; make one every user's default with lpadmin -d NAME",
         "ready (0 errors, 1 warning)"},
        {"no queue", "/usr/sbin/lpadmin" + h + "-x capture",
         "warning: no printer queue at all (lpstat -p: \"lpstat: No destinations added.\"): "
         "entry J cannot print; add the printer to CUPS (http://localhost:631/), then make it "
         "every user's default with lpadmin -d NAME",
         "ready (0 errors, 1 warning)"},
    };
    for (const Case& c : cases) {
        if (!c.before.empty()) {
            int status = -1;
            const std::string out = shell(c.before, &status);
            ASSERT_EQ(status, 0) << c.what << ": " << out;
        }
        const std::string out = check();
        EXPECT_NE(("\n" + out).find("\n" + c.line), std::string::npos)
            << c.what << "\n  wanted: " << c.line << "\n---\n"
            << out;
        EXPECT_TRUE(has_line(out, std::string("result: ") + c.result)) << c.what << "\n" << out;
    }
    // Stopped, the scheduler cannot be asked of its printers: nothing is
    // said of them.
    cupsd_->stop();
    const std::string out = check();
    EXPECT_TRUE(has_line(out,
                         "warning: scheduler not running (lpstat -r: \"scheduler is not "
                         "running\"): entry J cannot print; start it (systemctl start cups), or "
                         "name the print server in CUPS_SERVER"))
        << out;
    EXPECT_EQ(out.find("default printer"), std::string::npos) << out;
    EXPECT_TRUE(has_line(out, "result: ready (0 errors, 1 warning)")) << out;
}

// A scheduler that takes connections and answers nothing (stopped, not
// ended): one wait, then it is said not to answer, with what to do.
TEST_F(RealScheduler, AHungSchedulerCostsOneWaitAndIsSaidNotToAnswer) {
    ASSERT_EQ(kill(cupsd_->pid(), SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    const std::string out = check();
    const auto took = std::chrono::steady_clock::now() - start;
    kill(cupsd_->pid(), SIGCONT);
    EXPECT_NE(out.find("\nwarning: the scheduler does not answer (lpstat "), std::string::npos)
        << out;
    EXPECT_NE(out.find("no answer within 5 s): entry J cannot print; restart it (systemctl "
                       "restart cups), or check the print server asked (CUPS_SERVER=\"" +
                       server_ + "\")\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("scheduler running"), std::string::npos) << out;
    EXPECT_EQ(out.find("default printer"), std::string::npos) << out;
    // Each lpstat has 5 s: a second wait would take it past 10 s.
    EXPECT_LT(took, std::chrono::seconds(9)) << out;
}

// lpoptions -d run as root sets root's own default: a student still has
// none, and the check run as root says so. lpadmin -d sets the system's,
// which an unprivileged user sees.
TEST_F(RealScheduler, OnlyLpadminGivesEveryUserTheDefault) {
    const std::string h = " -h " + server_ + " ";
    int status = -1;
    shell("/usr/sbin/lpadmin" + h + "-x capture && /usr/sbin/lpadmin" + h +
              "-p capture -E -v capture:/ -m raw",
          &status);
    ASSERT_EQ(status, 0);
    ScratchFolder home{"cemenu-home"};
    shell("HOME=" + home.path() + " /usr/bin/lpoptions" + h + "-d capture", &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(fs::exists(home.at(".cups/lpoptions")));

    const std::string as_admin = check(false, home.path());
    EXPECT_TRUE(has_line(as_admin, "note: your own default printer is capture (" + home.path() +
                                       "/.cups/lpoptions, written by lpoptions -d): it is yours "
                                       "only, other users get the system default"))
        << as_admin;
    EXPECT_NE(as_admin.find("warning: no system default printer among the queues capture"),
              std::string::npos)
        << as_admin;
    const std::string as_student = check(true);
    EXPECT_NE(as_student.find("warning: no system default printer among the queues capture"),
              std::string::npos)
        << as_student;

    ASSERT_EQ(admin("-d capture"), 0);
    const std::string after = check(true);
    EXPECT_NE(after.find("ok: system default printer capture (lpstat -d: \"system default "
                         "destination: capture\")"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("ok: printer capture (the system default) takes jobs and prints them"),
              std::string::npos)
        << after;
    // And lp, as that user, prints there.
    const std::string printed = harness::as_unprivileged([&] {
        return harness::run_shell(
                   "echo hello | env -i PATH=/usr/bin:/bin HOME=/nonexistent "
                   "CUPS_SERVER=" +
                   server_ + " /usr/bin/lp -t check 2>&1")
            .output;
    });
    EXPECT_EQ(printed.rfind("request id is capture-", 0), 0u) << printed;
}

}  // namespace
}  // namespace cemenu::deploy
