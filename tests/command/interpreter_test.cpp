#include "command/interpreter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "command/course.h"
#include "command/document_decoder.h"
#include "command/job_outcome.h"
#include "command/viewer_settings.h"
#include "failing_file.h"
#include "harness/scratch_folder.h"
#include "posix/hand_over_signals.h"

namespace cemenu {
namespace {

using harness::ScratchFolder;

// A course folder with one document, and stand-in viewer and print
// programs that record what they were given.
class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        document_ = "\xc9\xcd\xbb TESTS\r\n\xba caf\x82 \xba\r\n\x1a";
        dir_.write("tests.doc", document_);
        setenv("CEMENU_STANDIN_LOG", dir_.at("log").c_str(), 1);
        unsetenv("CEMENU_STANDIN_STATUS");
        settings_.folders = {dir_.path()};
        settings_.search_path = CEMENU_STANDINS;
        settings_.codeset = "UTF-8";
    }
    void TearDown() override { unsetenv("CEMENU_STANDIN_STATUS"); }
    // Runs a command line with the environment as it now stands (the
    // stand-ins read theirs from it).
    std::string run(const std::string& line) { return run(line, settings_); }
    static std::string run(const std::string& line, InterpreterSettings settings,
                           const DocumentSource& documents = nullptr) {
        settings.environment = current_settings().environment;
        // As the terminal's hand-over holds them for a command.
        HandOverSignals hand_over;
        return documents ? interpret(line, settings, documents) : interpret(line, settings);
    }
    std::string args() const { return dir_.read("log.args"); }
    std::string input() const { return dir_.read("log.input"); }

    ScratchFolder dir_{"cemenu-test"}, course_{"cemenu-course"};
    std::string document_;
    InterpreterSettings settings_;
};

TEST_F(InterpreterTest, BrowseShowsTheDecodedDocumentInLess) {
    EXPECT_EQ(run("BROWSE TESTS.DOC"), "");
    EXPECT_EQ(args(),
              "less\n-c\n"
              "-PsTESTS\\.DOC - ?ltline %lt?pB (%pB\\%). - .q returns to the menu\n"
              "-PmTESTS\\.DOC - ?ltline %lt?pB (%pB\\%). - .q returns to the menu\n"
              "-PMTESTS\\.DOC - ?ltline %lt?pB (%pB\\%). - .q returns to the menu\n");
    EXPECT_EQ(input(), "╔═╗ TESTS\n║ café ║\n");
    EXPECT_EQ(dir_.read("tests.doc"), document_);  // only read
}

TEST_F(InterpreterTest, TypeToPrnPrintsTheDecodedDocumentWithLp) {
    EXPECT_EQ(run("TYPE TESTS.DOC >PRN"), "");
    EXPECT_EQ(args(), "lp\n-t\nTESTS.DOC\n");
    EXPECT_EQ(input(), "╔═╗ TESTS\n║ café ║\n");
}

// What the printer and the viewer get for the bytes DOS text holds: the
// printer UTF-8 always, the viewer its locale's character set.
TEST_F(InterpreterTest, ControlBytesAndCtrlZForThePrinterAndTheViewer) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string printed;           // UTF-8
        std::string viewed_in_ascii;   // the C locale
        std::string viewed = printed;  // UTF-8: as printed but for page breaks
    };
    const std::string rule = [] {
        std::string line;
        for (int i = 0; i < 79; ++i) line += "─";
        return line;
    }();
    const Case cases[] = {
        {"section sign, pilcrow and bullet in ASCII text",
         "IRC \x15"
         "179, \x14 2 \x07 ok\r\n",
         "IRC §179, ¶ 2 • ok\n", "IRC ?179, ? 2 ? ok\n"},
        {"escape codes", "\x1b]0;owned\x07\x1b[2J\x1b[31mred\r\n", "←]0;owned•←[2J←[31mred\n",
         "<]0;owned?<[2J<[31mred\n"},
        {"left-over disk after the Ctrl-Z", "end\r\n\x1a\x1a\x1a\x1a\x1aGARBAGE AFTER EOF", "end\n",
         "end\n"},
        {"a Ctrl-Z inside ends it too", "one\r\n\x1atwo\r\n", "one\n", "one\n"},
        // The printer gets the page break; the viewer a rule on a line of
        // its own, never "^L".
        {"box, accents and form feed", "\xc9\xcd\xbb caf\x82\f\r\n\xc8\xcd\xbc", "╔═╗ café\f\n╚═╝",
         "+=+ cafe\n" + std::string(79, '-') + "\n+=+", "╔═╗ café\n" + rule + "\n╚═╝"},
        {"a form feed alone on its line, then one before a title", "end\r\n\f\r\n\fTITLE\r\n",
         "end\n\f\n\fTITLE\n",
         "end\n" + std::string(79, '-') + "\n" + std::string(79, '-') + "\nTITLE\n",
         "end\n" + rule + "\n" + rule + "\nTITLE\n"},
        {"UTF-8 with a control byte",
         "caf\xc3\xa9 \x15"
         "1\r\n",
         "café §1\n", "cafe ?1\n"},
    };
    for (const Case& k : cases) {
        dir_.write("tests.doc", k.bytes);
        EXPECT_EQ(run("TYPE TESTS.DOC >PRN"), "") << k.what;
        EXPECT_EQ(input(), k.printed) << k.what;
        EXPECT_EQ(run("BROWSE TESTS.DOC"), "") << k.what;
        EXPECT_EQ(input(), k.viewed) << k.what << " (UTF-8 locale)";
        InterpreterSettings ascii = settings_;
        ascii.codeset = "ANSI_X3.4-1968";
        EXPECT_EQ(run("BROWSE TESTS.DOC", ascii), "") << k.what;
        EXPECT_EQ(input(), k.viewed_in_ascii) << k.what << " (C locale)";
    }
}

// The course folder chosen, every document comes from it: one missing
// there is named as missing there, never taken from the next folder.
TEST_F(InterpreterTest, EveryDocumentIsReadFromTheChosenCourseOnly) {
    course_.write("SCHED_A.DOC", "installed\r\n");
    course_.write("TESTS.DOC", "installed\r\n");
    InterpreterSettings settings = settings_;
    settings.folders = choose_course(course_candidates(dir_.path(), course_.path(), "")).folders;
    EXPECT_EQ(run("BROWSE SCHED_A.DOC", settings),
              "Cannot open SCHED_A.DOC: no such file in " + dir_.path());
    EXPECT_EQ(run("TYPE TESTS.DOC >PRN", settings), "");
    EXPECT_EQ(input(), "╔═╗ TESTS\n║ café ║\n");

    std::filesystem::remove(dir_.at("tests.doc"));
    settings.folders = choose_course(course_candidates(dir_.path(), course_.path(), "")).folders;
    EXPECT_EQ(run("BROWSE SCHED_A.DOC", settings), "");
    EXPECT_EQ(input(), "installed\n");
}

TEST_F(InterpreterTest, FailuresSayWhatFailedAndWhere) {
    EXPECT_EQ(run("BROWSE SCHED_C.DOC"), "Cannot open SCHED_C.DOC: no such file in " + dir_.path());
    mkdir(dir_.at("SCHED_D.DOC").c_str(), 0755);
    EXPECT_EQ(run("TYPE SCHED_D.DOC >PRN"),
              "Cannot open SCHED_D.DOC: not a regular file in " + dir_.path());
    EXPECT_EQ(run("DEL TESTS.DOC"), "Cannot run \"DEL TESTS.DOC\": not a command cemenu knows");

    InterpreterSettings no_programs = settings_;
    no_programs.search_path = dir_.path();  // holds no less and no lp
    EXPECT_EQ(run("BROWSE TESTS.DOC", no_programs),
              "Cannot show TESTS.DOC: less is not installed (not found on PATH)");
    EXPECT_EQ(run("TYPE TESTS.DOC >PRN", no_programs),
              "Cannot print TESTS.DOC: lp is not installed (not found on PATH)");

    setenv("CEMENU_STANDIN_STATUS", "3", 1);
    EXPECT_EQ(run("BROWSE TESTS.DOC"), "Cannot show TESTS.DOC: less ended with status 3");
    EXPECT_EQ(run("TYPE TESTS.DOC >PRN"),
              "Cannot print TESTS.DOC: lp ended with status 3 "
              "(lp: Error - no default destination available.)");
}

// What the student is shown is what the deployer reads in the log, and a
// print sent is logged with the request id lp gave.
TEST_F(InterpreterTest, EachOutcomeADeployerMustSeeIsLogged) {
    std::vector<std::string> logged;
    SessionLog log([&](int, const std::string& line) { logged.push_back(line); });
    InterpreterSettings settings = settings_;
    settings.log = &log;
    EXPECT_EQ(run("TYPE TESTS.DOC >PRN", settings), "");
    EXPECT_EQ(run("BROWSE TESTS.DOC", settings), "");  // a document shown: nothing to log
    EXPECT_EQ(run("BROWSE SCHED_A.DOC", settings),
              "Cannot open SCHED_A.DOC: no such file in " + dir_.path());
    setenv("CEMENU_STANDIN_STATUS", "3", 1);
    run("TYPE TESTS.DOC >PRN", settings);
    run("BROWSE TESTS.DOC", settings);
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0].rfind("print sent: TESTS.DOC, request id standin-", 0), 0u) << logged[0];
    EXPECT_EQ(logged[1],
              "document not opened: Cannot open SCHED_A.DOC: no such file in " + dir_.path());
    EXPECT_EQ(logged[2],
              "print failed: Cannot print TESTS.DOC: lp ended with status 3 (lp: Error - no "
              "default destination available.)");
    EXPECT_EQ(logged[3], "document not shown: Cannot show TESTS.DOC: less ended with status 3");
}

TEST(RequestId, IsReadFromWhatLpSaid) {
    const std::pair<const char*, const char*> cases[] = {
        {"request id is lab-42 (1 file(s))\n", "lab-42"},
        {"lp: warning\nrequest id is desk-7\n", "desk-7"},
        {"request id is x-1", "x-1"},
        {"", ""},
        {"lp: Error - no default destination.\n", ""},
    };
    for (const auto& [said, id] : cases) EXPECT_EQ(request_id(said), id) << said;
}

TEST_F(InterpreterTest, ADocumentThatCannotBeReadIsReported) {
    // Reading this process's memory from its start fails at once.
    std::filesystem::remove(dir_.at("tests.doc"));
    symlink("/proc/self/mem", dir_.at("TESTS.DOC").c_str());
    EXPECT_EQ(run("BROWSE TESTS.DOC"),
              "Cannot open TESTS.DOC in " + dir_.path() + ": Input/output error");
    EXPECT_EQ(run("TYPE TESTS.DOC >PRN"),
              "Cannot open TESTS.DOC in " + dir_.path() + ": Input/output error");
}

TEST_F(InterpreterTest, AProgramThatCannotBeExecutedIsReported) {
    const std::string bin = dir_.at("bin");
    mkdir(bin.c_str(), 0755);
    std::ofstream(bin + "/less") << "not a program\n";
    chmod((bin + "/less").c_str(), 0755);
    InterpreterSettings broken = settings_;
    broken.search_path = bin;
    EXPECT_EQ(run("BROWSE TESTS.DOC", broken), "Cannot start " + bin + "/less: Exec format error");
}

// ---- Documents given to interpret: cut by a failed read, or far over the
// part that decides their encoding ----

// ASCII `text` as the viewer gets it: a line end after every
// kViewerLongestLine characters of a line.
std::string as_viewed(const std::string& text) {
    std::string out;
    std::size_t column = 0;
    for (char c : text) {
        if (c != '\n' && column == kViewerLongestLine) {
            out += '\n';
            column = 0;
        }
        out += c;
        column = c == '\n' ? 0 : column + 1;
    }
    return out;
}

// A document that fails to read after its first MiB: the viewer shows what
// there was and the failure is told; the printer is ended before it sees
// the end of its input, so it never prints (the stand-in notes its pid
// only after its input ends).
TEST_F(InterpreterTest, ADocumentCutByAFailedReadIsReportedAndNeverPrinted) {
    const std::size_t readable = kEncodingSample + 256 * 1024;
    struct Case {
        const char* line;
        const char* verb;
    };
    for (const Case& c : {Case{"BROWSE TESTS.DOC", "show"}, Case{"TYPE TESTS.DOC >PRN", "print"}}) {
        FailingFile file("first line\r\n", readable);
        const DocumentSource source = [&](const std::string&) {
            return OpenedDocument(dup(file.fd()), dir_.path(), "");
        };
        std::filesystem::remove(dir_.at("log.pid"));
        std::filesystem::remove(dir_.at("log.input"));
        EXPECT_EQ(run(c.line, settings_, source),
                  std::string("Cannot ") + c.verb + " TESTS.DOC: reading it stopped at byte " +
                      std::to_string(file.readable()) + ": Input/output error")
            << c.line;
        const bool printer = std::string(c.verb) == "print";
        EXPECT_EQ(std::filesystem::exists(dir_.at("log.pid")), !printer) << c.line;
        if (!printer) {
            EXPECT_EQ(input(), as_viewed("first line\n" + std::string(file.readable() - 12, '.')))
                << c.line;
        }
    }
}

// Several MiB, with a line end cut between the encoding sample and the rest.
TEST_F(InterpreterTest, ADocumentOfSeveralMiBIsPrintedAndShownWhole) {
    std::string document(3 * kEncodingSample + 1000, 'x');
    std::string expected = document;
    document.replace(kEncodingSample - 1, 2, "\r\n");
    expected.replace(kEncodingSample - 1, 2, "\n");
    document += "\r\nend\r\n\x1a";
    expected += "\nend\n";
    dir_.write("big.doc", document);
    const DocumentSource source = [&](const std::string& name) {
        return open_document({dir_.path()}, name == "TESTS.DOC" ? "BIG.DOC" : name);
    };
    for (const char* line : {"TYPE TESTS.DOC >PRN", "BROWSE TESTS.DOC"}) {
        EXPECT_EQ(run(line, settings_, source), "") << line;
        const std::string got = input();
        // The printer gets the lines as they are, the viewer none longer
        // than it shows at once.
        const std::string wanted = line[0] == 'T' ? expected : as_viewed(expected);
        EXPECT_EQ(got.size(), wanted.size()) << line;
        EXPECT_TRUE(got == wanted) << line;
    }
}

int processes_of(uid_t uid) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        struct stat info {};
        if (std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0])) &&
            stat(entry.path().c_str(), &info) == 0 && info.st_uid == uid) {
            ++count;
        }
    }
    return count;
}

// ---- Child programs: output, signals, PATH, processes that cannot be made ----

class ChildProgramTest : public InterpreterTest {
protected:
    void TearDown() override {
        unsetenv("CEMENU_STANDIN_MODE");
        InterpreterTest::TearDown();
    }
    // A folder with a "less" and an "lp" of the given kind.
    std::string folder_with(const std::string& name, bool folder, mode_t mode = 0644) {
        std::string bin = dir_.at(name);
        mkdir(bin.c_str(), 0755);
        for (const char* program : {"less", "lp"}) {
            const std::string path = bin + "/" + program;
            if (folder) {
                mkdir(path.c_str(), 0755);
            } else {
                std::ofstream(path) << "#!/bin/sh\nexit 0\n";
                chmod(path.c_str(), mode);
            }
        }
        return bin;
    }
};

TEST_F(ChildProgramTest, APrinterThatSaysMuchIsReadWhileItRuns) {
    // 200,000 bytes of output: far more than a pipe holds.
    struct Case {
        const char* status;
        const char* expected;
    };
    for (const Case& c : {Case{"0", ""}, Case{"3",
                                              "Cannot print TESTS.DOC: lp ended with status 3 "
                                              "(lp: Error - no default destination available.)"}}) {
        setenv("CEMENU_STANDIN_MODE", "chatty", 1);
        setenv("CEMENU_STANDIN_STATUS", c.status, 1);
        EXPECT_EQ(run("TYPE TESTS.DOC >PRN"), c.expected) << c.status;
        EXPECT_EQ(input(), "╔═╗ TESTS\n║ café ║\n");
    }
}

TEST_F(ChildProgramTest, CtrlCAndCtrlBackslashDuringTheCommandAreNotForCemenu) {
    // The stand-in sends both to its parent, as the terminal would to the
    // whole foreground group. Their default would end this test program.
    setenv("CEMENU_STANDIN_MODE", "interrupt", 1);
    setenv("CEMENU_STANDIN_STATUS", "3", 1);
    EXPECT_EQ(run("BROWSE TESTS.DOC"), "Cannot show TESTS.DOC: less ended with status 3");
    setenv("CEMENU_STANDIN_STATUS", "0", 1);
    EXPECT_EQ(run("BROWSE TESTS.DOC"), "");
}

TEST_F(ChildProgramTest, ProgramsAreFoundOnPathAsTheShellFindsThem) {
    struct Case {
        const char* what;
        std::string path;
        std::string expected;
    };
    const std::string folders = folder_with("folders", true);
    const std::string unrunnable = folder_with("unrunnable", false, 0644);
    const std::string standins = CEMENU_STANDINS;
    const Case cases[] = {
        {"a folder named less first", folders + ":" + standins, ""},
        {"a file without the run bit first", unrunnable + ":" + standins, ""},
        {"both first", folders + ":" + unrunnable + ":" + standins, ""},
        {"only a file without the run bit", folders + ":" + unrunnable,
         "Cannot start " + unrunnable + "/less: Permission denied"},
        {"only a folder named less", folders,
         "Cannot show TESTS.DOC: less is not installed (not found on PATH)"},
    };
    for (const Case& c : cases) {
        unlink(dir_.at("log.args").c_str());
        InterpreterSettings settings = settings_;
        settings.search_path = c.path;
        EXPECT_EQ(run("BROWSE TESTS.DOC", settings), c.expected) << c.what;
        if (c.expected.empty()) {
            EXPECT_EQ(args().substr(0, 8), "less\n-c\n") << c.what;
        }
    }
    InterpreterSettings settings = settings_;
    settings.search_path = unrunnable;
    EXPECT_EQ(run("TYPE TESTS.DOC >PRN", settings),
              "Cannot start " + unrunnable + "/lp: Permission denied");
}

// Runs the command as another user allowed only `processes` processes more
// than that user already has, so that cemenu's own forks fail as they do
// under a process limit.
std::string interpret_with_process_limit(const std::string& line,
                                         const InterpreterSettings& settings, rlim_t processes) {
    int fds[2];
    if (pipe(fds) != 0) return "[no pipe]";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const rlim_t most = static_cast<rlim_t>(processes_of(65534)) + processes;
        const struct rlimit limit { most, most };
        std::string message = "[cannot drop to nobody]";
        if (setgid(65534) == 0 && setuid(65534) == 0 && setrlimit(RLIMIT_NPROC, &limit) == 0) {
            InterpreterSettings with_environment = settings;
            with_environment.environment = current_settings().environment;
            message = interpret(line, with_environment);
        }
        ssize_t ignored = write(fds[1], message.data(), message.size());
        (void)ignored;
        _exit(0);
    }
    close(fds[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, n);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return message;
}

TEST_F(ChildProgramTest, AProcessThatCannotBeMadeIsAFailure) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to become a user with no processes";
    chmod(dir_.path().c_str(), 0777);
    chmod(dir_.at("tests.doc").c_str(), 0644);
    // The other user may not reach the checkout (a clone in a private
    // folder): the stand-ins go with the document.
    const std::string bin = dir_.at("bin");
    mkdir(bin.c_str(), 0755);
    for (const char* program : {"less", "lp"}) {
        const std::string from = std::string(CEMENU_STANDINS) + "/" + program;
        const std::string to = bin + "/" + program;
        std::ofstream(to) << std::ifstream(from).rdbuf();
        chmod(to.c_str(), 0755);
    }
    settings_.search_path = bin;
    // 1: not even the viewer can be started. 2: the viewer starts, the
    // process that feeds it the document cannot: shown, it would be empty.
    struct Case {
        rlim_t processes;
        const char* shown;
        const char* printed;
    };
    for (const Case& c :
         {Case{1, "Cannot show TESTS.DOC: Resource temporarily unavailable",
               "Cannot print TESTS.DOC: Resource temporarily unavailable"},
          Case{2,
               "Cannot show TESTS.DOC: cannot start reading it: Resource temporarily unavailable",
               "Cannot print TESTS.DOC: cannot start reading it: Resource temporarily "
               "unavailable"}}) {
        EXPECT_EQ(interpret_with_process_limit("BROWSE TESTS.DOC", settings_, c.processes), c.shown)
            << c.processes;
        EXPECT_EQ(interpret_with_process_limit("TYPE TESTS.DOC >PRN", settings_, c.processes),
                  c.printed)
            << c.processes;
    }
}

}  // namespace
}  // namespace cemenu
