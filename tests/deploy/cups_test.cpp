// Printing through a real CUPS scheduler, started by the test on its own
// port and folder, with a queue whose backend keeps what it is sent: what
// the queue received must be TESTS.DOC decoded, byte for byte.
#include <pwd.h>

#include <filesystem>

#include "command/document_decoder.h"
#include "deploy.h"
#include "harness/cemenu_screens.h"
#include "harness/pty_terminal.h"
#include "harness/scratch_folder.h"

namespace cemenu::deploy {
namespace {

namespace fs = std::filesystem;
using harness::ScratchFolder;

// Gives each test its own scheduler, queue and copy of the course. The path of a job is cemenu,
// lp, cupsd, the capture backend, then a file in out, which jobs_printed reads back.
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
    // deployer would (CUPS_SERVER), no lpoptions of the user's.
    std::unique_ptr<pty::PtyTerminal> start_cemenu() {
        pty::Options o;
        o.argv = {CEMENU_BINARY};
        o.folder = course_.path();
        o.env["PATH"] = "/usr/bin:/bin";
        o.env["HOME"] = course_.path();
        o.env["LANG"] = "C.UTF-8";
        o.env["CUPS_SERVER"] = server_;
        auto t = std::make_unique<pty::PtyTerminal>(o);
        EXPECT_TRUE(t->wait_until([&] { return pty::title_shown(*t); })) << t->screen_text();
        // The key that leaves the title is sent once the title is on screen, and the menu is
        // awaited before any entry is chosen.
        t->send(" ");
        EXPECT_TRUE(t->wait_until([&] { return pty::menu_waiting(*t); })) << t->screen_text();
        return t;
    }
    // Entry J; the notice it gives (rows 2 to 8 joined), empty when the menu
    // came back without one.
    static std::string print(pty::PtyTerminal& t) {
        // Taken before the keys are sent, so that the menu already on screen is not mistaken for
        // its return after printing.
        const std::size_t mark = t.output_size();
        t.send("j\r");
        std::string notice;
        EXPECT_TRUE(t.wait_until(
            [&] {
                if (pty::main_screen_back(t, mark)) return true;
                if (t.screen_text().find("Press any key to return to the menu.") ==
                    std::string::npos)
                    return false;
                // Reached in the poll that ends the wait, so no row is added twice. Each row loses
                // its outer blanks and is joined by one space, which turns a wrapped notice back
                // into one sentence; on a blank row both searches give npos and the erases leave
                // it empty.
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

    // Members are destroyed in reverse order, so the scheduler object goes before the folders its
    // files are in.
    ScratchFolder dir_{"cemenu-cups"}, course_{"cemenu-course"};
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

}  // namespace
}  // namespace cemenu::deploy
