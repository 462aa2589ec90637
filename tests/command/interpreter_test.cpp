#include "command/interpreter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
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

}  // namespace
}  // namespace cemenu
