// What a deployer and a student see of the course folder, the check and
// printing, with the real program in a pseudo-terminal.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "e2e.h"
#include "harness/process_state.h"
#include "harness/shell_command.h"
#include "harness/unprivileged.h"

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
    EXPECT_EQ(t->output().find("\x1b[?1049l", mark), std::string::npos) << "screen lent";
    t->send("a\r");  // typed while it prints: not for the menu
    t->settle(100);
    EXPECT_NE(t->row_text(12).find("Printing TESTS.DOC ..."), std::string::npos);
    std::ofstream(course.log() + ".release") << "";
    ASSERT_TRUE(t->wait_until([&] { return main_screen_whole(*t) && menu_waiting(*t); }))
        << t->screen_text();
    EXPECT_EQ(course.read("standin.args"), "lp\n-t\nTESTS.DOC\n");
    t->settle(100);
    EXPECT_TRUE(menu_waiting(*t)) << "a key typed while printing was taken: " << t->screen_text();
}

// The printer started and the line shown.
bool printing_shown(const CourseFolder& course, const pty::PtyTerminal& t, int row) {
    return t.row_text(row).find("Printing TESTS.DOC ...") != std::string::npos &&
           !course.read("standin.pid").empty();
}

// While the printer works, the window is drawn again at every change of
// size: the line centred in it, or the notice where it is too small.
TEST(Printing, AResizeWhileThePrinterWorksIsDrawnAtOnce) {
    CourseFolder course;
    auto t = start_at_menu(with_mode(course, "hold"));
    t->send("j\r");
    ASSERT_TRUE(t->wait_until([&] { return printing_shown(course, *t, 12); })) << t->screen_text();
    t->resize(31, 100);
    // The screen's row 12 is the window's 15, its column 30 the window's 40.
    EXPECT_TRUE(t->wait_until([&] { return t->text_at(15, 40, 22) == "Printing TESTS.DOC ..."; }))
        << t->screen_text();
    t->resize(20, 60);
    EXPECT_TRUE(t->wait_until([&] {
        return t->screen_text().find("cemenu needs a window of at least 80 x 24;") !=
               std::string::npos;
    })) << t->screen_text();
    t->resize(25, 80);
    EXPECT_TRUE(t->wait_until([&] { return t->text_at(12, 30, 22) == "Printing TESTS.DOC ..."; }))
        << t->screen_text();
    std::ofstream(course.log() + ".release") << "";
    ASSERT_TRUE(t->wait_until([&] { return main_screen_whole(*t); })) << t->screen_text();
}

// Esc ends a printer that does not end by itself, its whole group (one deaf
// to SIGTERM killed after a second), says so on the line, and the menu
// comes back without a notice: the user asked for it. Other keys typed
// meanwhile are still dropped.
TEST(Printing, EscEndsAPrinterThatNeverEndsAndTheMenuComesBack) {
    struct Case {
        const char* mode;
        std::string esc;
    };
    for (const Case& k :
         {Case{"hold", kEsc}, Case{"hold-deaf", kEsc}, Case{"hold", "\x1b[27u"}}) {  // kitty's Esc
        SCOPED_TRACE(std::string(k.mode) + (k.esc.size() > 1 ? ", kitty's Esc" : ""));
        CourseFolder course;
        auto t = start_at_menu(with_mode(course, k.mode));
        t->send("j\r");
        ASSERT_TRUE(t->wait_until([&] { return printing_shown(course, *t, 12); }))
            << t->screen_text();
        const pid_t printer = standin_pid(course, *t);
        t->send("b");
        t->settle(60);
        EXPECT_TRUE(printing_shown(course, *t, 12)) << "a key other than Esc ended it";
        const std::size_t mark = t->output_size();
        t->send(k.esc);
        ASSERT_TRUE(t->wait_until([&] { return main_screen_back(*t, mark); }, 5000))
            << t->screen_text();
        EXPECT_NE(t->output().find("Stopping the printing of TESTS.DOC ...", mark),
                  std::string::npos);
        EXPECT_TRUE(harness::gone(printer));
        t->settle(100);
        EXPECT_TRUE(menu_waiting(*t)) << t->screen_text();
        EXPECT_EQ(t->bells(), 0);
        t->send("q\r");
        EXPECT_EQ(exit_code(t->wait_exit()), 0);
    }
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
    void programs(const std::string& default_answer, const std::string& scheduler_answer,
                  bool with_less = true) {
        const auto script = [&](const std::string& name, const std::string& body) {
            const std::string path = bin_.at(name);
            std::ofstream(path) << "#!/bin/sh\n" << body;
            chmod(path.c_str(), 0755);
        };
        if (with_less) script("less", "exit 0\n");
        script("lp", "exit 0\n");
        const auto answer = [](const std::string& said) {
            return said == "hang" ? std::string("exec /bin/sleep 60") : "echo '" + said + "'";
        };
        // As lpstat does, it speaks the user's language unless told the C
        // locale: the check reads its words.
        script("lpstat",
               "[ \"$LC_ALL\" = C ] || { echo 'Druckdienst l\xc3\xa4uft'; exit 0; }\n"
               "case \"$1\" in\n-d) " +
                   answer(default_answer) + " ;;\n-r) " + answer(scheduler_answer) +
                   " ;;\n-p) echo 'printer lab is idle.'; echo 'printer desk is idle.' ;;\n"
                   "-a) echo 'lab accepting requests'; echo 'desk accepting requests' ;;\n"
                   "esac\n");
    }
    std::string path() const { return bin_.path() + ":/usr/bin:/bin"; }
    std::string only_bin() const { return bin_.path(); }

    CourseFolder course_;
    harness::ScratchFolder bin_{"cemenu-bin"};
};

TEST_F(CheckTest, AWholeCourseIsReadyWithoutAPrinter) {
    programs("no system default destination", "scheduler is not running");
    const Check check = check_in(course_.path(), only_bin());
    EXPECT_EQ(check.status, 0) << check.out;
    const std::string& c = course_.path();
    for (const std::string& line : {
             "ok: course folder " + c + ": the folder cemenu was started in holds course documents",
             "ok: INSTRUCT.DOC found, code page 437: " + c + "/INSTRUCT.DOC",
             "ok: TESTS.DOC found, code page 437: " + c + "/TESTS.DOC",
             "ok: viewer less is " + bin_.at("less"),
             "ok: printer command lp is " + bin_.at("lp"),
             std::string("warning: scheduler not running (lpstat -r: \"scheduler is not "
                         "running\"): entry J cannot print; start it (systemctl start cups), or "
                         "name the print server in CUPS_SERVER"),
             std::string("ok: terminal TERM=\"xterm\" is known to terminfo"),
             std::string("ok: locale C.UTF-8 from LANG=C.UTF-8, character set UTF-8"),
             std::string("result: ready (0 errors, 1 warning)"),
         }) {
        EXPECT_TRUE(has_line(check.out, line)) << line << "\n---\n" << check.out;
    }
}

TEST_F(CheckTest, EachDocumentThatCannotBeShownIsAnError) {
    programs("system default destination: lab", "scheduler is running", false);
    const std::string& c = course_.path();
    std::filesystem::remove(c + "/SCHED_C.DOC");
    std::filesystem::remove(c + "/4562.DOC");
    mkdir((c + "/4562.DOC").c_str(), 0755);
    std::ofstream(c + "/NEWFED.DOC", std::ios::binary) << "Café\r\n";  // valid UTF-8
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
             "error: SCHED_C.DOC missing in " + c + ": its entry shows a notice instead",
             "error: 4562.DOC not a regular file: " + c +
                 "/4562.DOC: put the document there in its place",
             "error: viewer less not found on PATH=" + only_bin() +
                 " (entries A to I cannot show a document): apt-get install less",
             std::string("ok: system default printer lab (lpstat -d: \"system default "
                         "destination: lab\")"),
             std::string("ok: scheduler running (lpstat -r: \"scheduler is running\")"),
             std::string("note: LPDEST=desk: lp prints there"),
             std::string("ok: printer desk (LPDEST) takes jobs and prints them (lpstat -p: "
                         "\"printer desk is idle.\")"),
             std::string("result: not ready (3 errors, 0 warnings)"),
         }) {
        EXPECT_TRUE(has_line(check.out, line)) << line << "\n---\n" << check.out;
    }
    EXPECT_EQ(listing(), before);  // it changes nothing
    EXPECT_EQ(course_.read("TESTS.DOC"), tests);
}

// One stray byte far down a UTF-8 document makes cemenu read it all as
// code page 437: the deployer is told where it is.
TEST_F(CheckTest, AStrayByteInAUtf8DocumentIsAWarningThatSaysWhere) {
    programs("no system default destination", "scheduler is not running");
    std::string newfed;
    for (int i = 0; i < 300; ++i) newfed += "§ 179 ½\r\n";
    newfed += "Caf\xe9\r\n";
    std::ofstream(course_.path() + "/NEWFED.DOC", std::ios::binary) << newfed;
    const Check check = check_in(course_.path(), only_bin());
    EXPECT_TRUE(has_line(check.out,
                         "warning: NEWFED.DOC is UTF-8 up to line 301, column 4, where byte 0xE9 "
                         "is not UTF-8: it is read as code page 437 from line 1; cemenu --check " +
                             course_.path() + " says more"))
        << check.out;
    EXPECT_TRUE(has_line(check.out, "result: ready (0 errors, 2 warnings)")) << check.out;
}

// A student's TERM that the server lacks is a warning that says what cemenu
// does instead.
TEST_F(CheckTest, AnUnknownTermIsAWarningThatSaysWhatIsUsedInstead) {
    programs("no system default destination", "scheduler is not running");
    const Check check = check_in(course_.path(), only_bin(), "TERM=foot-extra-nonexistent");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(has_line(check.out,
                         "warning: terminal TERM=\"foot-extra-nonexistent\" is not in the terminfo "
                         "database: cemenu draws as for a plain ANSI terminal and shows "
                         "documents with TERM=xterm; install the entry (apt-get install "
                         "ncurses-term), or force a known type for this student only (env "
                         "TERM=xterm-256color cemenu)"))
        << check.out;
}

// The check refuses the TERMs a session refuses, for the reason the session
// gives; a generic entry is not called missing.
TEST_F(CheckTest, ATermASessionRefusesIsAnErrorForTheSameReason) {
    programs("no system default destination", "scheduler is not running");
    struct Case {
        const char* term;
        const char* session;  // what cemenu says on the terminal
        const char* check;    // the check's line
        int status;
    };
    const Case cases[] = {
        {"lpr", "cemenu: this terminal cannot move its cursor (TERM=lpr)\r\nexit=1",
         "error: terminal TERM=\"lpr\": cemenu refuses it (this terminal cannot move its "
         "cursor); the student's terminal program must name its own type (xterm-256color, ...)",
         1},
        {"tty33", "cemenu: this terminal cannot move its cursor (TERM=tty33)\r\nexit=1",
         "error: terminal TERM=\"tty33\": cemenu refuses it (this terminal cannot move its "
         "cursor); the student's terminal program must name its own type (xterm-256color, ...)",
         1},
        {"dumb", "cemenu: this terminal cannot move its cursor (TERM=dumb)\r\nexit=1",
         "error: terminal TERM=\"dumb\": cemenu refuses it (this terminal cannot move its "
         "cursor); the student's terminal program must name its own type (xterm-256color, ...)",
         1},
        {"unknown", "",
         "warning: terminal TERM=\"unknown\" has only a generic terminfo entry, which names no "
         "real terminal: cemenu draws as for a plain ANSI terminal and shows documents with "
         "TERM=xterm; the student's terminal program must name its own type, or force one for "
         "this student only (env TERM=xterm-256color cemenu)",
         0},
    };
    for (const Case& c : cases) {
        const Check check = check_in(course_.path(), only_bin(), std::string("TERM=") + c.term);
        EXPECT_EQ(check.status, c.status) << check.out;
        EXPECT_TRUE(has_line(check.out, c.check)) << c.term << "\n" << check.out;
        if (*c.session == '\0') continue;
        pty::Options o = cemenu_options(course_.path());
        o.env["TERM"] = c.term;
        o.argv = {"/bin/sh", "-c", std::string(CEMENU_BINARY) + " 2>&1; echo \"exit=$?\""};
        pty::PtyTerminal t(o);
        t.wait_exit(5000);
        EXPECT_EQ(t.output(), std::string(c.session) + "\r\n") << c.term;
    }
}

// Root reads every file: the check runs as an unprivileged user, with a
// copy of cemenu that user may run wherever the build is.
TEST_F(CheckTest, AnUnreadableDocumentIsAnError) {
    programs("no system default destination", "scheduler is not running");
    const std::string cemenu = bin_.at("cemenu");
    std::filesystem::copy_file(CEMENU_BINARY, cemenu);
    for (const std::string& folder : {course_.path(), bin_.path()}) chmod(folder.c_str(), 0755);
    chmod((course_.path() + "/TESTS.DOC").c_str(), 0);
    const std::string out = harness::as_unprivileged([&] {
        const harness::ShellRun run =
            harness::run_shell("cd '" + course_.path() + "' && env -i PATH='" + path() +
                               "' TERM=xterm LANG=C.UTF-8 " + cemenu + " --check </dev/null 2>&1");
        return run.output + "status " + std::to_string(run.status) + "\n";
    });
    EXPECT_TRUE(has_line(out, "status 1")) << out;
    EXPECT_TRUE(has_line(out, "error: TESTS.DOC unreadable (Permission denied): " + course_.path() +
                                  "/TESTS.DOC: every student must be able to read it (chmod a+r)"))
        << out;
}

// A scheduler that does not answer costs a bounded wait, and is a warning.
TEST_F(CheckTest, AnLpstatThatNeverAnswersIsCutShort) {
    programs("hang", "hang");
    const Check check = check_in(course_.path(), only_bin());
    EXPECT_EQ(check.status, 0) << check.out;
    // The scheduler is asked first, and nothing more once it has not answered.
    EXPECT_TRUE(has_line(check.out,
                         "warning: the scheduler does not answer (lpstat -r: no answer within 5 "
                         "s): entry J cannot print; restart it (systemctl restart cups), or check "
                         "the print server asked (CUPS_SERVER is not set: the local one, or the "
                         "one client.conf names)"))
        << check.out;
    EXPECT_EQ(check.out.find("lpstat -d"), std::string::npos) << check.out;
}

}  // namespace
}  // namespace cemenu::e2e

namespace cemenu::e2e {
namespace {

// The publisher's check of a folder before it is installed: each document
// and what a student's viewer will make of it; nothing is changed.
TEST(CheckFolder, APublishersFolderIsCheckedDocumentByDocument) {
    CourseFolder course;
    const std::string& c = course.path();
    std::filesystem::remove(c + "/SCHED_D.DOC");
    std::string newfed;
    for (int i = 0; i < 300; ++i) newfed += "§ 179 ½ deduction\r\n";
    newfed += "Caf\xe9 " + std::string(90, '-') +
              "\r\n\x0c"
              "Fees \xc2\xa3 5\r\n";
    std::ofstream(c + "/NEWFED.DOC", std::ios::binary) << newfed;
    const harness::ShellRun run =
        harness::run_shell(std::string("env -i PATH=/usr/bin:/bin LANG=C.UTF-8 ") + CEMENU_BINARY +
                           " --check '" + c + "' </dev/null 2>&1");
    EXPECT_EQ(run.status, 1) << run.output;
    for (const std::string& line : {
             "note: checking " + c + " as a course folder, before it is installed",
             "ok: NEWFED.DOC found: " + c + "/NEWFED.DOC",
             std::string("warning: NEWFED.DOC is UTF-8 up to line 301, column 4, where byte 0xE9 "
                         "is not UTF-8: it will be read as code page 437 from line 1, so every "
                         "character beyond ASCII shows wrong; write that character in UTF-8"),
             std::string(
                 "warning: NEWFED.DOC has 1 line wider than 80 columns (line 301; the widest "
                 "95 columns): the viewer wraps each onto the next row; shorten them"),
             std::string("note: NEWFED.DOC has 1 page break (form feeds; line 302): the viewer "
                         "shows each as a rule of its own, the printer starts a new page"),
             "error: SCHED_D.DOC missing in " + c + ": its entry would show a notice instead",
             "ok: TESTS.DOC found, code page 437 (DOS text): " + c + "/TESTS.DOC",
             std::string("result: not ready (1 error, 2 warnings)"),
         }) {
        EXPECT_TRUE(has_line(run.output, line)) << line << "\n---\n" << run.output;
    }
    EXPECT_EQ(course.read("NEWFED.DOC"), newfed);
    const harness::ShellRun none = harness::run_shell(
        std::string(CEMENU_BINARY) + " --check /nonexistent/course </dev/null 2>&1");
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(has_line(none.output,
                         "error: /nonexistent/course: No such file or directory: give the folder "
                         "that holds the nine documents"))
        << none.output;
}

}  // namespace
}  // namespace cemenu::e2e

namespace cemenu::e2e {
namespace {

// A TERM from outside holds what a terminal would obey (a window title):
// the notice after the screen is given back shows it, never sends it.
TEST(Notices, AnUnknownTermIsNamedWithItsControlBytesVisible) {
    CourseFolder course;
    std::unique_ptr<pty::PtyTerminal> t;
    ASSERT_NO_FATAL_FAILURE(quit_from_the_menu_with_term(course, "foot\x1b]0;PWNED\x07", t));
    EXPECT_NE(t->output().find("cemenu: terminal type foot^[]0;PWNED^G is not in the terminfo "
                               "database"),
              std::string::npos)
        << t->output();
    EXPECT_EQ(t->output().find("\x1b]0;PWNED"), std::string::npos);
}

// Names and values from outside in the check: a folder's name, LPDEST,
// PRINTER, PATH and TERM.
TEST(Notices, TheCheckShowsNoControlByteRaw) {
    CourseFolder course;
    const std::string folder = course.path() + "/x\x1b]0;PWNED\x07";
    std::filesystem::create_directory(folder);
    for (const auto& entry : std::filesystem::directory_iterator(course.path())) {
        if (entry.path().extension() != ".DOC") continue;
        std::filesystem::copy_file(entry.path(), folder + "/" + entry.path().filename().string());
    }
    const std::string title = "v=$(printf 'x\\033]0;PWNED\\007') && ";
    const harness::ShellRun run = harness::run_shell(
        title + "cd \"" + course.path() +
        "/$v\" && env -i \"PATH=/usr/bin:/bin:$v\" \"TERM=$v\" \"LPDEST=$v\" \"PRINTER=$v\" "
        "LANG=C.UTF-8 " +
        CEMENU_BINARY + " --check </dev/null 2>&1");
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\x07'), std::string::npos) << run.output;
    for (const std::string& line : {
             "ok: course folder " + course.path() +
                 "/x^[]0;PWNED^G: the folder cemenu was started in holds course documents",
             std::string("note: LPDEST=x^[]0;PWNED^G: lp prints there"),
             std::string("note: PRINTER=x^[]0;PWNED^G: LPDEST comes first"),
         }) {
        EXPECT_TRUE(has_line(run.output, line)) << line << "\n---\n" << run.output;
    }
    EXPECT_NE(run.output.find("terminal TERM=\"x^[]0;PWNED^G\" is not in the terminfo database"),
              std::string::npos)
        << run.output;
    const harness::ShellRun check_folder = harness::run_shell(
        title + CEMENU_BINARY + " --check \"" + course.path() + "/$v\" </dev/null 2>&1");
    EXPECT_EQ(check_folder.output.find('\x1b'), std::string::npos) << check_folder.output;
    EXPECT_EQ(check_folder.status, 0) << check_folder.output;
}

}  // namespace
}  // namespace cemenu::e2e
