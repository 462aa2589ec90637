#include "command/interpreter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace cemenu {
namespace {

using test::TempFolder;

// A course folder with one document, and stand-in viewer and print
// programs that record what they were given.
class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        document_ = "\xc9\xcd\xbb TESTS\r\n\xba caf\x82 \xba\r\n\x1a";
        dir_.write("tests.doc", document_);
        setenv("CEMENU_STANDIN_LOG", dir_.at("log").c_str(), 1);
        unsetenv("CEMENU_STANDIN_STATUS");
        settings_.folder = dir_.path();
        settings_.course_folder = course_.path();
        settings_.search_path = CEMENU_STANDINS;
        settings_.codeset = "UTF-8";
    }
    void TearDown() override { unsetenv("CEMENU_STANDIN_STATUS"); }
    // Runs a command line with the environment as it now stands (the
    // stand-ins read theirs from it).
    std::string run(const std::string& line) { return run(line, settings_); }
    static std::string run(const std::string& line, InterpreterSettings settings) {
        settings.environment = current_settings().environment;
        return interpret(line, settings);
    }
    std::string args() const { return dir_.read("log.args"); }
    std::string input() const { return dir_.read("log.input"); }

    TempFolder dir_, course_;
    std::string document_;
    InterpreterSettings settings_;
};

TEST_F(InterpreterTest, BrowseShowsTheDecodedDocumentInLess) {
    EXPECT_EQ(run("BROWSE TESTS.DOC"), "");
    EXPECT_EQ(args(),
              "less\n-c\n-n\n-PsTESTS\\.DOC - q returns to the menu\n"
              "-PmTESTS\\.DOC - q returns to the menu\n"
              "-PMTESTS\\.DOC - q returns to the menu\n");
    EXPECT_EQ(input(), "╔═╗ TESTS\n║ café ║\n");
    EXPECT_EQ(dir_.read("tests.doc"), document_);  // only read
}

TEST_F(InterpreterTest, TypeToPrnPrintsTheDecodedDocumentWithLp) {
    EXPECT_EQ(run("TYPE TESTS.DOC >PRN"), "");
    EXPECT_EQ(args(), "lp\n-s\n-t\nTESTS.DOC\n");
    EXPECT_EQ(input(), "╔═╗ TESTS\n║ café ║\n");
}

// What the printer and the viewer get for the bytes DOS text holds: the
// printer UTF-8 always, the viewer its locale's character set.
TEST_F(InterpreterTest, ControlBytesAndCtrlZForThePrinterAndTheViewer) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string printed;          // UTF-8
        std::string viewed_in_ascii;  // the C locale
    };
    const Case cases[] = {
        {"section sign, pilcrow and bullet in ASCII text",
         "IRC \x15"
         "179, \x14 2 \x07 ok\r\n",
         "IRC §179, ¶ 2 • ok\n", "IRC ?179, ? 2 o ok\n"},
        {"escape codes", "\x1b]0;owned\x07\x1b[2J\x1b[31mred\r\n", "←]0;owned•←[2J←[31mred\n",
         "<-]0;ownedo<-[2J<-[31mred\n"},
        {"left-over disk after the Ctrl-Z", "end\r\n\x1a\x1a\x1a\x1a\x1aGARBAGE AFTER EOF", "end\n",
         "end\n"},
        {"a Ctrl-Z inside ends it too", "one\r\n\x1atwo\r\n", "one\n", "one\n"},
        {"box, accents and form feed", "\xc9\xcd\xbb caf\x82\f\r\n\xc8\xcd\xbc", "╔═╗ café\f\n╚═╝",
         "+=+ cafe\f\n+=+"},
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
        EXPECT_EQ(input(), k.printed) << k.what << " (UTF-8 locale)";
        InterpreterSettings ascii = settings_;
        ascii.codeset = "ANSI_X3.4-1968";
        EXPECT_EQ(run("BROWSE TESTS.DOC", ascii), "") << k.what;
        EXPECT_EQ(input(), k.viewed_in_ascii) << k.what << " (C locale)";
    }
}

TEST_F(InterpreterTest, ADocumentNotHereIsTakenFromTheInstalledCourse) {
    course_.write("SCHED_A.DOC", "installed\r\n");
    EXPECT_EQ(run("BROWSE SCHED_A.DOC"), "");
    EXPECT_EQ(input(), "installed\n");
    course_.write("TESTS.DOC", "installed\r\n");
    EXPECT_EQ(run("TYPE TESTS.DOC >PRN"), "");
    EXPECT_EQ(input(), "╔═╗ TESTS\n║ café ║\n");  // the current folder's comes first
}

TEST_F(InterpreterTest, FailuresSayWhatFailedAndWhere) {
    EXPECT_EQ(run("BROWSE SCHED_C.DOC"),
              "Cannot open SCHED_C.DOC: no such file in " + dir_.path() + " or " + course_.path());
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

// With a process limit that lets the viewer start but not the process that
// feeds it, the viewer must not be left showing an empty document as if
// all were well.
TEST_F(InterpreterTest, AFeederThatCannotStartIsAFailure) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user under a process limit";
    const uid_t nobody = 65534;
    const std::string bin = dir_.at("bin");
    mkdir(bin.c_str(), 0755);
    std::ofstream(bin + "/less") << "#!/bin/sh\nexec cat >/dev/null\n";  // forks nothing
    chmod((bin + "/less").c_str(), 0755);
    chmod(dir_.path().c_str(), 0755);
    InterpreterSettings limited = settings_;
    limited.search_path = bin;

    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        // This process and the viewer, and no more.
        const rlim_t limit = static_cast<rlim_t>(processes_of(nobody) + 2);
        const struct rlimit nproc { limit, limit };
        if (setgid(nobody) != 0 || setuid(nobody) != 0 || setrlimit(RLIMIT_NPROC, &nproc) != 0) {
            _exit(2);
        }
        const std::string message = run("BROWSE TESTS.DOC", limited);
        ssize_t ignored = write(result[1], message.data(), message.size());
        (void)ignored;
        _exit(0);
    }
    close(result[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = read(result[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<std::size_t>(n));
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(message,
              "Cannot show TESTS.DOC: cannot start reading it: Resource temporarily unavailable");
}

}  // namespace
}  // namespace cemenu
