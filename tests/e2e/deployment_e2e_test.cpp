// What a deployer and a student see of the course folder, the check and
// printing, with the real program in a pseudo-terminal.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "e2e.h"
#include "harness/shell_command.h"

namespace cemenu::e2e {
namespace {

// While the printer works the screen says so, in cemenu's own screen: the
// terminal is not lent to a program that does not draw.
TEST(Printing, OneLineSaysSoWhileThePrinterWorks) {
    CourseFolder course;
    auto t = start_at_menu(with_mode(course, "hold"));
    const std::size_t mark = t->output_size();
    t->send("j\r");
    ASSERT_TRUE(t->wait_until([&] {
        return t->row_text(12).find("Printing TESTS.DOC ...") != std::string::npos &&
               !course.read("standin.pid").empty();
    })) << t->screen_text();
    // ESC [?1049l makes an xterm-like terminal leave the alternate screen; none since the mark
    // means cemenu kept its own screen up.
    EXPECT_EQ(t->output().find("\x1b[?1049l", mark), std::string::npos) << "screen lent";
    t->send("a\r");  // typed while it prints: not for the menu
    t->settle(100);
    EXPECT_NE(t->row_text(12).find("Printing TESTS.DOC ..."), std::string::npos);
    std::ofstream(course.log() + ".release") << "";
    ASSERT_TRUE(t->wait_until([&] { return main_screen_whole(*t) && menu_waiting(*t); }))
        << t->screen_text();
    // The log has one argument a line, the command name first, so this compares the exact command
    // line, order included.
    EXPECT_EQ(course.read("standin.args"), "lp\n-s\n-t\nTESTS.DOC\n");
    // menu_waiting may already hold before a left-over key is handled; the pause gives a stray "a"
    // time to show itself as a picked entry.
    t->settle(100);
    EXPECT_TRUE(menu_waiting(*t)) << "a key typed while printing was taken: " << t->screen_text();
}

struct Check {
    std::string out;
    int status;
};

// cemenu --check in `folder`, with no terminal: standard input from
// /dev/null, its output into a pipe.
Check check_in(const std::string& folder, const std::string& path,
               const std::string& more_environment = "") {
    // env -i drops the tester's own environment, so an LPDEST set there cannot change the result.
    // The folder and PATH stand in single quotes and must contain none; `more_environment` is
    // unquoted, so it can carry several NAME=value words.
    harness::ShellRun run = harness::run_shell("cd '" + folder + "' && env -i PATH='" + path +
                                               "' TERM=xterm LANG=C.UTF-8 " + more_environment +
                                               " " + CEMENU_BINARY + " --check </dev/null 2>&1");
    return {std::move(run.output), run.status};
}

// Matches whole lines only. The newline put in front lets the first line match too: in "ok: a\nok:
// ab\n", "ok: a" is found but "k: a" and "ok: b" are not.
bool has_line(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

// A folder of programs: less and lp that do nothing, and an lpstat that
// answers as `default_answer` and `scheduler_answer` say ("hang": never).
class CheckTest : public ::testing::Test {
protected:
    // Must run before check_in. Without less, bin_ holds no program of that name, so a PATH of
    // only_bin() finds no viewer.
    void programs(const std::string& default_answer, const std::string& scheduler_answer,
                  bool with_less = true) {
        const auto script = [&](const std::string& name, const std::string& body) {
            const std::string path = bin_.at(name);
            std::ofstream(path) << "#!/bin/sh\n" << body;
            chmod(path.c_str(), 0755);
        };
        if (with_less) script("less", "exit 0\n");
        script("lp", "exit 0\n");
        // exec puts sleep in the shell's place, so no shell stays between it and cemenu; the full
        // path works even when PATH holds only bin_. Answers are single-quoted and must contain no
        // quote.
        const auto answer = [](const std::string& said) {
            return said == "hang" ? std::string("exec /bin/sleep 60") : "echo '" + said + "'";
        };
        script("lpstat", "case \"$1\" in\n-d) " + answer(default_answer) + " ;;\n-r) " +
                             answer(scheduler_answer) + " ;;\nesac\n");
    }
    std::string path() const { return bin_.path() + ":/usr/bin:/bin"; }
    // With this PATH the machine's own viewer and printer commands cannot be found, so the
    // expected lines do not depend on what is installed.
    std::string only_bin() const { return bin_.path(); }

    CourseFolder course_;
    harness::ScratchFolder bin_{"cemenu-bin"};
};

TEST_F(CheckTest, AWholeCourseIsReadyWithoutAPrinter) {
    programs("no system default destination", "scheduler is not running");
    const Check check = check_in(course_.path(), only_bin());
    EXPECT_EQ(check.status, 0) << check.out;
    const std::string& c = course_.path();
    // A braced list in a range-for needs elements of one type, hence std::string around the plain
    // literals. The order of the lines in the output is not checked.
    for (const std::string& line : {
             "ok: course folder " + c + ": the folder cemenu was started in holds course documents",
             "ok: INSTRUCT.DOC found, code page 437: " + c + "/INSTRUCT.DOC",
             "ok: TESTS.DOC found, code page 437: " + c + "/TESTS.DOC",
             "ok: viewer less is " + bin_.at("less"),
             "ok: printer command lp is " + bin_.at("lp"),
             std::string("warning: no default printer (lpstat -d: \"no system default "
                         "destination\")"),
             std::string("warning: scheduler not running (lpstat -r: \"scheduler is not "
                         "running\")"),
             std::string("ok: terminal TERM=xterm is known to terminfo"),
             std::string("result: ready (0 errors, 2 warnings)"),
         }) {
        EXPECT_TRUE(has_line(check.out, line)) << line << "\n---\n" << check.out;
    }
}

// The 3 errors are the missing SCHED_C.DOC, 4562.DOC turned into a directory, and the viewer. The
// LPDEST note counts as neither error nor warning.
TEST_F(CheckTest, EachDocumentThatCannotBeShownIsAnError) {
    programs("system default destination: lab", "scheduler is running", false);
    const std::string& c = course_.path();
    std::filesystem::remove(c + "/SCHED_C.DOC");
    std::filesystem::remove(c + "/4562.DOC");
    mkdir((c + "/4562.DOC").c_str(), 0755);
    std::ofstream(c + "/NEWFED.DOC", std::ios::binary) << "Café\r\n";  // valid UTF-8
    // Taken before and after the check, this shows a file added, removed or resized. A change that
    // keeps the size would not show, so the bytes of TESTS.DOC are compared as well.
    const auto listing = [&] {
        std::string out;
        for (const auto& entry : std::filesystem::directory_iterator(c)) {
            out += entry.path().filename().string() + " " +
                   (entry.is_regular_file() ? std::to_string(entry.file_size()) : "-") + "\n";
        }
        return out;
    };
    const std::string before = listing();
    const std::string tests = course_.read("TESTS.DOC");
    const Check check = check_in(c, only_bin(), "LPDEST=desk");
    EXPECT_EQ(check.status, 1) << check.out;
    for (const std::string& line : {
             "ok: NEWFED.DOC found, UTF-8: " + c + "/NEWFED.DOC",
             "error: SCHED_C.DOC missing in " + c,
             "error: 4562.DOC not a regular file: " + c + "/4562.DOC",
             "error: viewer less not found on PATH=" + only_bin() +
                 " (entries A to I cannot show a document)",
             std::string("ok: default printer lab (lpstat -d: \"system default destination: "
                         "lab\")"),
             std::string("ok: scheduler running (lpstat -r: \"scheduler is running\")"),
             std::string("note: LPDEST=desk: lp prints there"),
             std::string("result: not ready (3 errors, 0 warnings)"),
         }) {
        EXPECT_TRUE(has_line(check.out, line)) << line << "\n---\n" << check.out;
    }
    EXPECT_EQ(listing(), before);  // it changes nothing
    EXPECT_EQ(course_.read("TESTS.DOC"), tests);
}

// A student's TERM that the server lacks is a warning that says what cemenu
// does instead.
TEST_F(CheckTest, AnUnknownTermIsAWarningThatSaysWhatIsUsedInstead) {
    programs("no system default destination", "scheduler is not running");
    // env applies assignments in order, so this TERM, which follows TERM=xterm on the command
    // line, is the one cemenu gets.
    const Check check = check_in(course_.path(), only_bin(), "TERM=foot-extra-nonexistent");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(has_line(check.out,
                         "warning: terminal TERM=foot-extra-nonexistent is not in the terminfo "
                         "database: cemenu draws as for a plain ANSI terminal and shows "
                         "documents with TERM=xterm"))
        << check.out;
}

TEST_F(CheckTest, AnUnreadableDocumentIsAnError) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    programs("no system default destination", "scheduler is not running");
    // Mode 0 leaves the name visible in the folder, so the document is found but opening it fails
    // with EACCES, the "Permission denied" expected below.
    chmod((course_.path() + "/TESTS.DOC").c_str(), 0);
    const Check check = check_in(course_.path(), path());
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_TRUE(has_line(check.out, "error: TESTS.DOC unreadable (Permission denied): " +
                                        course_.path() + "/TESTS.DOC"))
        << check.out;
}

// A scheduler that does not answer costs a bounded wait, and is a warning.
TEST_F(CheckTest, AnLpstatThatNeverAnswersIsCutShort) {
    // The 60 s sleep far outlasts the 5 s in the expected lines. Each of the two questions meets
    // its own limit and gives a warning, which leaves the status at 0.
    programs("hang", "hang");
    const Check check = check_in(course_.path(), only_bin());
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(
        has_line(check.out, "warning: no default printer (lpstat -d: no answer within 5 s)"))
        << check.out;
    EXPECT_TRUE(
        has_line(check.out, "warning: scheduler not running (lpstat -r: no answer within 5 s)"))
        << check.out;
}

}  // namespace
}  // namespace cemenu::e2e
