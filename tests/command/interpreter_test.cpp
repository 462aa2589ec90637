#include "command/interpreter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cemenu {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A course folder with one document, and stand-in viewer and print
// programs that record what they were given.
class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/cemenu-interp-XXXXXX";
        dir_ = mkdtemp(name);
        document_ = "\xc9\xcd\xbb TESTS\r\n\xba caf\x82 \xba\r\n\x1a";
        std::ofstream(dir_ + "/tests.doc", std::ios::binary) << document_;
        log_ = dir_ + "/log";
        setenv("CEMENU_STANDIN_LOG", log_.c_str(), 1);
        unsetenv("CEMENU_STANDIN_STATUS");
        settings_ = {dir_, CEMENU_STANDINS};
    }
    void TearDown() override {
        std::system(("rm -rf '" + dir_ + "'").c_str());
        unsetenv("CEMENU_STANDIN_STATUS");
    }
    std::string args() const { return slurp(log_ + ".args"); }
    std::string input() const { return slurp(log_ + ".input"); }

    std::string dir_, log_, document_;
    InterpreterSettings settings_;
};

TEST_F(InterpreterTest, BrowseShowsTheDecodedDocumentInLess) {
    EXPECT_EQ(interpret("BROWSE TESTS.DOC", settings_), "");
    EXPECT_EQ(args(),
              "less\n-c\n-PsTESTS\\.DOC - q returns to the menu\n"
              "-PmTESTS\\.DOC - q returns to the menu\n");
    EXPECT_EQ(input(), "╔═╗ TESTS\n║ café ║\n");
    EXPECT_EQ(slurp(dir_ + "/tests.doc"), document_);  // only read
}

TEST_F(InterpreterTest, TypeToPrnPrintsTheDecodedDocumentWithLp) {
    EXPECT_EQ(interpret("TYPE TESTS.DOC >PRN", settings_), "");
    EXPECT_EQ(args(), "lp\n-s\n-t\nTESTS.DOC\n");
    EXPECT_EQ(input(), "╔═╗ TESTS\n║ café ║\n");
}

TEST_F(InterpreterTest, FailuresSayWhatFailedAndWhere) {
    EXPECT_EQ(interpret("BROWSE SCHED_C.DOC", settings_),
              "Cannot open SCHED_C.DOC: no such file in " + dir_);
    EXPECT_EQ(interpret("DEL TESTS.DOC", settings_),
              "Cannot run \"DEL TESTS.DOC\": not a command cemenu knows");

    InterpreterSettings no_programs = settings_;
    no_programs.search_path = dir_;  // holds no less and no lp
    EXPECT_EQ(interpret("BROWSE TESTS.DOC", no_programs),
              "Cannot show TESTS.DOC: less is not installed (not found on PATH)");
    EXPECT_EQ(interpret("TYPE TESTS.DOC >PRN", no_programs),
              "Cannot print TESTS.DOC: lp is not installed (not found on PATH)");

    setenv("CEMENU_STANDIN_STATUS", "3", 1);
    EXPECT_EQ(interpret("BROWSE TESTS.DOC", settings_),
              "Cannot show TESTS.DOC: less ended with status 3");
    EXPECT_EQ(interpret("TYPE TESTS.DOC >PRN", settings_),
              "Cannot print TESTS.DOC: lp ended with status 3 "
              "(lp: Error - no default destination available.)");
}

TEST_F(InterpreterTest, AFileThatCannotBeReadIsReported) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    chmod((dir_ + "/tests.doc").c_str(), 0);
    EXPECT_EQ(interpret("BROWSE TESTS.DOC", settings_),
              "Cannot open TESTS.DOC in " + dir_ + ": Permission denied");
}

TEST_F(InterpreterTest, AProgramThatCannotBeExecutedIsReported) {
    const std::string bin = dir_ + "/bin";
    mkdir(bin.c_str(), 0755);
    std::ofstream(bin + "/less") << "not a program\n";
    chmod((bin + "/less").c_str(), 0755);
    InterpreterSettings broken = settings_;
    broken.search_path = bin;
    EXPECT_EQ(interpret("BROWSE TESTS.DOC", broken),
              "Cannot start " + bin + "/less: Exec format error");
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
        const std::string bin = dir_ + "/" + name;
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
        EXPECT_EQ(interpret("TYPE TESTS.DOC >PRN", settings_), c.expected) << c.status;
        EXPECT_EQ(input(), "╔═╗ TESTS\n║ café ║\n");
    }
}

TEST_F(ChildProgramTest, CtrlCAndCtrlBackslashDuringTheCommandAreNotForCemenu) {
    // The stand-in sends both to its parent, as the terminal would to the
    // whole foreground group. Their default would end this test program.
    setenv("CEMENU_STANDIN_MODE", "interrupt", 1);
    setenv("CEMENU_STANDIN_STATUS", "3", 1);
    EXPECT_EQ(interpret("BROWSE TESTS.DOC", settings_),
              "Cannot show TESTS.DOC: less ended with status 3");
    setenv("CEMENU_STANDIN_STATUS", "0", 1);
    EXPECT_EQ(interpret("BROWSE TESTS.DOC", settings_), "");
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
        unlink((log_ + ".args").c_str());
        InterpreterSettings settings = settings_;
        settings.search_path = c.path;
        EXPECT_EQ(interpret("BROWSE TESTS.DOC", settings), c.expected) << c.what;
        if (c.expected.empty()) {
            EXPECT_EQ(args().substr(0, 8), "less\n-c\n") << c.what;
        }
    }
    InterpreterSettings settings = settings_;
    settings.search_path = unrunnable;
    EXPECT_EQ(interpret("TYPE TESTS.DOC >PRN", settings),
              "Cannot start " + unrunnable + "/lp: Permission denied");
}

// Runs the command as another user allowed only `processes` processes, so
// that cemenu's own forks fail as they do under a process limit.
std::string interpret_with_process_limit(const std::string& line,
                                         const InterpreterSettings& settings, rlim_t processes) {
    int fds[2];
    if (pipe(fds) != 0) return "[no pipe]";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const struct rlimit limit { processes, processes };
        std::string message = "[cannot drop to nobody]";
        if (setgid(65534) == 0 && setuid(65534) == 0 && setrlimit(RLIMIT_NPROC, &limit) == 0) {
            message = interpret(line, settings);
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
    chmod(dir_.c_str(), 0777);
    chmod((dir_ + "/tests.doc").c_str(), 0644);
    // 1: not even the viewer can be started. 2: the viewer starts, the
    // process that feeds it the document cannot: shown, it would be empty.
    for (rlim_t processes : {1, 2}) {
        EXPECT_EQ(interpret_with_process_limit("BROWSE TESTS.DOC", settings_, processes),
                  "Cannot show TESTS.DOC: Resource temporarily unavailable")
            << processes;
        EXPECT_EQ(interpret_with_process_limit("TYPE TESTS.DOC >PRN", settings_, processes),
                  "Cannot print TESTS.DOC: Resource temporarily unavailable")
            << processes;
    }
}

}  // namespace
}  // namespace cemenu
