/*
 * Feeds hand-built facts about a machine to report_deployment and compares the lines and exit
 * status that come back, so that no printer, terminal or logger needs to be set up. ready() gives
 * facts that produce no error and no warning; a test takes a fresh copy, changes what its problem
 * needs and asks for the report. said() and no_answer() supply what lpstat would have answered, as
 * finished or timed-out runs. The first test pins the complete report, the table checks one line
 * and the result for each problem, and the last three check what must be left unsaid or how the
 * report starts without a course.
 */
#include "app/deployment_check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <functional>

namespace cemenu {
namespace {

// Builds the record of a command that ended by itself. The status is in the form wait() gives,
// with the exit code in the second byte: exit_status 1 becomes 256, which WEXITSTATUS turns back
// into 1. The default of 0 stands for success.
BoundedRun said(const std::string& output, int exit_status = 0) {
    BoundedRun run;
    run.output = output;
    run.status = exit_status << 8;
    return run;
}

// Builds the record of a command that was stopped for taking too long. A bare signal number in a
// wait status means death by that signal, so the status agrees with timed_out. The output stays
// empty, and the report has to say "no answer within 5 s" where it would otherwise quote the
// command.
BoundedRun no_answer() {
    BoundedRun run;
    run.timed_out = true;
    run.status = SIGKILL;
    return run;
}

// A deployment where everything is as it should be: the course in the
// publisher's folder, a default printer that takes and prints jobs.
DeploymentFacts ready() {
    DeploymentFacts facts;
    // The two folders are set first because the candidates, the course and the document's path
    // below copy them. A case that changes publisher_folder afterwards does not move those copies
    // and has to set them too.
    facts.publisher_folder = "/usr/local/share/cemenu/course";
    facts.sample_folder = "/usr/share/cemenu/sample";
    // The order matters: the report's first note lists the candidates in this order, joined by
    // "then", each with its description in brackets.
    facts.candidates = {{"/home/student", "the folder cemenu was started in"},
                        {facts.publisher_folder, "the publisher's course folder"},
                        {facts.sample_folder, "the sample course"}};
    // The folder chosen and the reason for choosing it. The report prints the reason word for word
    // after the folder, so this text comes back in the expected lines of the first test.
    facts.course = {{facts.publisher_folder},
                    "the publisher's course folder is the first that holds course documents",
                    true};
    DocumentSurvey found;
    // State and path are all that is filled in. The rest keeps its defaults, and with those the
    // report calls the document code page 437 and mentions no stray byte.
    found.state = DocumentSurvey::State::kFound;
    found.path = facts.publisher_folder + "/TESTS.DOC";
    facts.documents.emplace_back("TESTS.DOC", found);
    facts.search_path = "/usr/bin:/bin";
    facts.viewer.path = "/usr/bin/less";
    facts.printer.path = "/usr/bin/lp";
    PrintingFacts& p = facts.printing;
    p.search_path = facts.search_path;
    p.lpstat.path = "/usr/bin/lpstat";
    // The answers end in a newline, as lpstat's do, while the report quotes them without it.
    p.scheduler = said("scheduler is running\n");
    p.system_default = said("system default destination: lab\n");
    // Two queues, so that the tests can tell the default from the rest. lab is the system default;
    // desk is there to be named by LPDEST or by a user's own default, and a ready report has no
    // line about it.
    p.queues = said(
        "printer lab is idle.  enabled since Sat Jan  2 00:32:43 2027\n"
        "printer desk is idle.  enabled since Sat Jan  2 00:32:43 2027\n");
    p.accepting = said(
        "lab accepting requests since Sat Jan  2 00:32:43 2027\n"
        "desk accepting requests since Sat Jan  2 00:32:43 2027\n");
    // The terminal type and the verdict on it are separate facts, and the report takes the verdict
    // as given. A case that changes one has to change the other, or the two contradict each other.
    facts.term = "xterm-256color";
    facts.term_verdict.use = TerminalTypeVerdict::Use::kEntry;
    // The values of LC_ALL, LC_CTYPE and LANG come first, then the locale in force and its
    // character set. The last is false when the locale asked for could not be had, as in the
    // LC_CTYPE=UTF-8 case below. Here the first two are empty, so LANG decides and the report says
    // "from LANG=C.UTF-8".
    facts.locale = {"", "", "C.UTF-8", "C.UTF-8", "UTF-8", true};
    // Kept as text because the report judges the text itself: "5m" and "0" get lines of their own,
    // and a reset value means the variable is not set.
    facts.tmout = "900";
    return facts;
}

TEST(ReportDeployment, AReadyDeploymentSaysWhatItFound) {
    const DeploymentReport report = report_deployment(ready());
    // The order of the lines is part of what is tested: course, document, viewer, printing,
    // terminal, locale, idle time, log, and the result at the end.
    const std::vector<std::string> expected = {
        "note: the course is looked for in /home/student (the folder cemenu was started in), "
        "then /usr/local/share/cemenu/course (the publisher's course folder), then "
        "/usr/share/cemenu/sample (the sample course)",
        "ok: course folder /usr/local/share/cemenu/course: the publisher's course folder is the "
        "first that holds course documents",
        "ok: TESTS.DOC found, code page 437: /usr/local/share/cemenu/course/TESTS.DOC",
        "ok: viewer less is /usr/bin/less",
        "ok: printer command lp is /usr/bin/lp",
        "ok: scheduler running (lpstat -r: \"scheduler is running\")",
        "ok: system default printer lab (lpstat -d: \"system default destination: lab\")",
        "ok: printer lab (the system default) takes jobs and prints them (lpstat -p: \"printer "
        "lab is idle.  enabled since Sat Jan  2 00:32:43 2027\")",
        "ok: terminal TERM=\"xterm-256color\" is known to terminfo",
        "ok: locale C.UTF-8 from LANG=C.UTF-8, character set UTF-8",
        "ok: a session nobody uses ends after 900 s without a key (TMOUT=900)",
        "ok: a system logger takes the session log at /dev/log: journalctl -t cemenu, or "
        "/var/log/syslog",
        "result: ready (0 errors, 0 warnings)",
    };
    // The comparison is of the whole list, so an extra line fails as surely as a changed one. The
    // table below would let an extra line pass as long as the counts in the result stay the same.
    EXPECT_EQ(report.lines, expected);
    EXPECT_EQ(report.status, 0);
}

// Each branch of the check: what changes from a ready deployment, the line
// that must come, and the result.
TEST(ReportDeployment, EachProblemIsToldWithWhatToDo) {
    // The texts in what serve to tell the cases apart when one fails. line is compared with whole
    // report lines, so it has to be complete. result leaves out the leading "result: ", and its
    // first word also decides which exit status is expected.
    struct Case {
        const char* what;
        std::function<void(DeploymentFacts&)> change;
        std::string line;
        const char* result;
    };
    const Case cases[] = {
        {"the sample, the publisher's folder mistyped",
         [](DeploymentFacts& f) {
             // The choice moves to the sample while publisher_folder stays as it was; that
             // difference is what the warning is about. The reason given here does not appear in
             // the expected line.
             f.course = {{f.sample_folder}, "the sample course is the first that holds...", true};
             // With a look-alike the advice is to rename that folder. The next case leaves this
             // list empty and gets the advice to install the course instead.
             f.publisher_look_alikes = {"/usr/local/share/cemenu/Course"};
         },
         "warning: students get the sample course: the publisher's course folder "
         "/usr/local/share/cemenu/course holds no course document; "
         "/usr/local/share/cemenu/Course differs from it only in case: rename it "
         "/usr/local/share/cemenu/course",
         "ready (0 errors, 1 warning)"},
        {"the sample, nothing like the publisher's folder",
         [](DeploymentFacts& f) {
             f.course = {{f.sample_folder}, "the sample course is the first that holds...", true};
         },
         "warning: students get the sample course: the publisher's course folder "
         "/usr/local/share/cemenu/course holds no course document; install the course there",
         "ready (0 errors, 1 warning)"},
        {"an unreadable document",
         [](DeploymentFacts& f) {
             // The path from ready() is kept, since the error names the file as well as the
             // reason. One error is enough to turn the result into "not ready".
             f.documents[0].second.state = DocumentSurvey::State::kUnreadable;
             f.documents[0].second.reason = "Permission denied";
         },
         "error: TESTS.DOC unreadable (Permission denied): "
         "/usr/local/share/cemenu/course/TESTS.DOC: every student must be able to read it "
         "(chmod a+r)",
         "not ready (1 error, 0 warnings)"},
        {"a paused default queue",
         [](DeploymentFacts& f) {
             // lpstat puts the cause on an indented second line. The report must quote the first
             // line alone and still read desk's line as the next printer. The accepting answer is
             // unchanged, so jobs are taken and wait, which makes this a warning and not an error.
             f.printing.queues = said(
                 "printer lab disabled since Sat Jan  2 00:32:43 2027 -\n\tPaused\n"
                 "printer desk is idle.  enabled since Sat Jan  2 00:32:43 2027\n");
         },
         "warning: printer lab (the system default) is paused (lpstat -p: \"printer lab disabled "
         "since Sat Jan  2 00:32:43 2027 -\"): jobs wait there unprinted; start it with "
         "cupsenable lab",
         "ready (0 errors, 1 warning)"},
        {"a rejecting default queue",
         [](DeploymentFacts& f) {
             // The queue still prints but takes no jobs, so every print fails at once. That is why
             // this is an error where the paused queue was a warning.
             f.printing.accepting = said(
                 "lab not accepting requests since Sat Jan  2 00:32:43 2027 -\n\tRejecting Jobs\n"
                 "desk accepting requests since Sat Jan  2 00:32:43 2027\n");
         },
         "error: printer lab (the system default) rejects jobs (lpstat -a: \"lab not accepting "
         "requests since Sat Jan  2 00:32:43 2027 -\"): every print fails; let it take jobs with "
         "cupsaccept lab",
         "not ready (1 error, 0 warnings)"},
        {"LPDEST names a rejecting queue, not the default",
         [](DeploymentFacts& f) {
             // LPDEST comes before the system default. lab stays the default and still takes jobs,
             // so a report that looked at the default alone would find nothing wrong.
             f.printing.lpdest = "desk";
             f.printing.accepting = said(
                 "lab accepting requests since Sat Jan  2 00:32:43 2027\n"
                 "desk not accepting requests since Sat Jan  2 00:32:43 2027 -\n");
         },
         "error: printer desk (LPDEST) rejects jobs (lpstat -a: \"desk not accepting requests "
         "since Sat Jan  2 00:32:43 2027 -\"): every print fails; let it take jobs with "
         "cupsaccept desk",
         "not ready (1 error, 0 warnings)"},
        {"LPDEST names no queue", [](DeploymentFacts& f) { f.printing.lpdest = "gone"; },
         "error: printer gone (LPDEST) is not one of the scheduler's queues (lab, desk): every "
         "print fails; name one of them, or make one every user's default with lpadmin -d NAME",
         "not ready (1 error, 0 warnings)"},
        {"no queue at all",
         [](DeploymentFacts& f) {
             f.printing.system_default = said("no system default destination\n");
             // Exit code 1 goes with this message, and the report still has to quote it as the
             // answer. It must not be confused with a scheduler that is silent.
             f.printing.queues = said("lpstat: No destinations added.\n", 1);
             f.printing.accepting = said("lpstat: No destinations added.\n", 1);
         },
         "warning: no printer queue at all (lpstat -p: \"lpstat: No destinations added.\"): "
         "entry J cannot print; add the printer to CUPS (http://localhost:631/), then make it "
         "every user's default with lpadmin -d NAME",
         "ready (0 errors, 1 warning)"},
        {"queues, none the system default, one of the user's own",
         [](DeploymentFacts& f) {
             f.printing.system_default = said("no system default destination\n");
             // A default of the user's own does not lift the warning: it helps the user who runs
             // the check and not the students, for whom entry J still has no printer.
             f.printing.own_default = "desk";
             f.printing.own_options_file = "/root/.cups/lpoptions";
         },
         "warning: no system default printer among the queues lab, desk (lpstat -d: \"no system "
         "default destination\"): entry J cannot print for a user without a default of their "
         "own; make one every user's default with lpadmin -d NAME",
         "ready (0 errors, 1 warning)"},
        {"the user's own default is said to be theirs only",
         [](DeploymentFacts& f) {
             // The system default is still lab, so nothing is wrong for the others. The line is a
             // note, and notes are not counted: the result stays at 0 errors and 0 warnings.
             f.printing.own_default = "desk";
             f.printing.own_options_file = "/root/.cups/lpoptions";
         },
         "note: your own default printer is desk (/root/.cups/lpoptions, written by lpoptions "
         "-d): it is yours only, other users get the system default",
         "ready (0 errors, 0 warnings)"},
        {"the scheduler not running",
         [](DeploymentFacts& f) { f.printing.scheduler = said("scheduler is not running\n"); },
         "warning: scheduler not running (lpstat -r: \"scheduler is not running\"): entry J "
         "cannot print; start it (systemctl start cups), or name the print server in "
         "CUPS_SERVER",
         "ready (0 errors, 1 warning)"},
        {"lpstat -r timing out", [](DeploymentFacts& f) { f.printing.scheduler = no_answer(); },
         "warning: the scheduler does not answer (lpstat -r: no answer within 5 s): entry J "
         "cannot print; restart it (systemctl restart cups), or check the print server asked "
         "(CUPS_SERVER is not set: the local one, or the one client.conf names)",
         "ready (0 errors, 1 warning)"},
        {"a scheduler that takes the connection and then says nothing",
         [](DeploymentFacts& f) {
             // lpstat -r has answered that the scheduler is running and the next question gets no
             // answer. The warning has to name lpstat -d, the command that timed out.
             f.printing.system_default = no_answer();
             // Empty runs stand for questions that were not asked after the first silence. They
             // must not be read as a scheduler without queues.
             f.printing.queues = {};
             f.printing.accepting = {};
             // With a server named, the advice quotes it. The timeouts of lpstat -r and lpstat -a
             // leave it unset and get the longer wording about client.conf.
             f.printing.cups_server = "127.0.0.1:6391";
         },
         "warning: the scheduler does not answer (lpstat -d: no answer within 5 s): entry J "
         "cannot print; restart it (systemctl restart cups), or check the print server asked "
         "(CUPS_SERVER=\"127.0.0.1:6391\")",
         "ready (0 errors, 1 warning)"},
        {"lpstat -a timing out", [](DeploymentFacts& f) { f.printing.accepting = no_answer(); },
         "warning: the scheduler does not answer (lpstat -a: no answer within 5 s): entry J "
         "cannot print; restart it (systemctl restart cups), or check the print server asked "
         "(CUPS_SERVER is not set: the local one, or the one client.conf names)",
         "ready (0 errors, 1 warning)"},
        {"no lpstat", [](DeploymentFacts& f) { f.printing.lpstat.path.reset(); },
         "warning: lpstat not found on PATH=/usr/bin:/bin: the printers and the scheduler are "
         "not known (apt-get install cups-client)",
         "ready (0 errors, 1 warning)"},
        {"TERM not set",
         [](DeploymentFacts& f) {
             f.term = "";
             // Puts the verdict back to its defaults, so that the kEntry from ready() does not
             // vouch for a terminal type that is not there.
             f.term_verdict = {};
         },
         "error: TERM is not set: cemenu refuses to start without a terminal type; a student's "
         "ssh sends its own when the session has a terminal (pty in authorized_keys, PermitTTY "
         "yes)",
         "not ready (1 error, 0 warnings)"},
        {"a terminal without cursor addressing",
         [](DeploymentFacts& f) {
             f.term = "dumb";
             f.term_verdict = {};
             // The report puts this text in brackets after the terminal's name, so the student's
             // administrator reads the same reason that the verdict gives.
             f.term_verdict.refusal = "this terminal cannot move its cursor";
         },
         "error: terminal TERM=\"dumb\": cemenu refuses it (this terminal cannot move its "
         "cursor); the student's terminal program must name its own type (xterm-256color, ...)",
         "not ready (1 error, 0 warnings)"},
        {"a TERM terminfo lacks",
         [](DeploymentFacts& f) {
             f.term = "foot-extra";
             // An unknown type is still usable, with plain ANSI sequences, so this is a warning,
             // while a type that cemenu refuses is an error.
             f.term_verdict.use = TerminalTypeVerdict::Use::kPlainAnsi;
         },
         "warning: terminal TERM=\"foot-extra\" is not in the terminfo database: cemenu draws as "
         "for a plain ANSI terminal and shows documents with TERM=xterm; install the entry "
         "(apt-get install ncurses-term), or force a known type for this student only (env "
         "TERM=xterm-256color cemenu)",
         "ready (0 errors, 1 warning)"},
        {"LC_ALL=C",
         [](DeploymentFacts& f) { f.locale = {"C", "", "C.UTF-8", "C", "ANSI_X3.4-1968", true}; },
         "warning: locale C from LC_ALL=C, character set ASCII, not UTF-8: boxes are drawn "
         "with the terminal's line-drawing set and documents show stand-ins; for a forced "
         "command set SetEnv LANG=C.UTF-8 LC_ALL=C.UTF-8 in its Match block of sshd_config, or "
         "command=\"env LC_ALL=C.UTF-8 cemenu\" for one key; in a shell, LC_ALL=C.UTF-8 cemenu",
         "ready (0 errors, 1 warning)"},
        {"a Mac's LC_CTYPE=UTF-8",
         [](DeploymentFacts& f) {
             // LC_CTYPE outranks LANG, so the usable C.UTF-8 in LANG does not help. The locale in
             // force is C, as in the LC_ALL=C case; the false at the end is what changes the
             // wording to "not installed here".
             f.locale = {"", "UTF-8", "C.UTF-8", "C", "ANSI_X3.4-1968", false};
         },
         "warning: LC_CTYPE=UTF-8 names a locale that is not installed here: the C locale is "
         "in force, character set ASCII, so boxes are drawn with the terminal's line-drawing "
         "set and documents show stand-ins; for a forced command set SetEnv LANG=C.UTF-8 "
         "LC_ALL=C.UTF-8 in its Match block of sshd_config, or command=\"env LC_ALL=C.UTF-8 "
         "cemenu\" for one key; in a shell, LC_ALL=C.UTF-8 cemenu",
         "ready (0 errors, 1 warning)"},
        {"no locale variable at all",
         [](DeploymentFacts& f) { f.locale = {"", "", "", "C", "ANSI_X3.4-1968", true}; },
         "warning: none of LC_ALL, LC_CTYPE and LANG is set: the C locale is in force, "
         "character set ASCII, so boxes are drawn with the terminal's line-drawing set and "
         "documents show stand-ins; for a forced command set SetEnv LANG=C.UTF-8 "
         "LC_ALL=C.UTF-8 in its Match block of sshd_config, or command=\"env LC_ALL=C.UTF-8 "
         "cemenu\" for one key; in a shell, LC_ALL=C.UTF-8 cemenu",
         "ready (0 errors, 1 warning)"},
        {"no TMOUT", [](DeploymentFacts& f) { f.tmout.reset(); },
         "note: TMOUT is not set: a session nobody uses never ends; set it where the student's "
         "session starts (for a forced command SetEnv TMOUT=900 in its Match block of "
         "sshd_config)",
         "ready (0 errors, 0 warnings)"},
        {"TMOUT=0", [](DeploymentFacts& f) { f.tmout = "0"; },
         "note: TMOUT=\"0\": a session nobody uses never ends", "ready (0 errors, 0 warnings)"},
        {"TMOUT in minutes", [](DeploymentFacts& f) { f.tmout = "5m"; },
         "warning: TMOUT=\"5m\" is not a whole number of seconds: a session nobody uses never "
         "ends; give it in seconds (TMOUT=900 for 15 minutes)",
         "ready (0 errors, 1 warning)"},
        {"no system logger", [](DeploymentFacts& f) { f.system_log_error = ENOENT; },
         "note: nothing takes the session log at /dev/log (No such file or directory): sessions "
         "are not logged; a system logger keeps them (systemd-journald, or apt-get install "
         "rsyslog)",
         "ready (0 errors, 0 warnings)"},
        {"a UTF-8 document with a stray byte",
         [](DeploymentFacts& f) {
             // Line and column, printed as they stand. The state is still kFound: the document can
             // be read, as code page 437, so this is a warning.
             f.documents[0].second.stray = {301, 4};
             f.documents[0].second.stray_byte = 0xE9;
         },
         "warning: TESTS.DOC is UTF-8 up to line 301, column 4, where byte 0xE9 is not UTF-8: it "
         "is read as code page 437 from line 1; cemenu --check /usr/local/share/cemenu/course "
         "says more",
         "ready (0 errors, 1 warning)"},
        {"control bytes in a folder's name and in lpstat's words",
         [](DeploymentFacts& f) {
             // The escape byte must come out as the two characters ^[, so the sequence "[2J" after
             // it shows as "^[[2J" and does not clear the reader's screen.
             f.printing.scheduler = said("scheduler \x1b[2Jis not running\n");
             // The expected line does not contain this folder. It is covered by the search for
             // control bytes that the loop below makes in each line of the report.
             f.course.folders = {"/srv/\x1b]0;owned\x07"};
         },
         "warning: scheduler not running (lpstat -r: \"scheduler ^[[2Jis not running\"): entry "
         "J cannot print; start it (systemctl start cups), or name the print server in "
         "CUPS_SERVER",
         "ready (0 errors, 1 warning)"},
    };
    for (const Case& c : cases) {
        // Each case starts from new facts, so no change carries over into the next and the order
        // of the table does not matter.
        DeploymentFacts facts = ready();
        c.change(facts);
        const DeploymentReport report = report_deployment(facts);
        bool found = false;
        std::string all;
        for (const std::string& line : report.lines) {
            // The wanted line may stand anywhere among the lines that are still fine, so one match
            // is enough and later lines do not undo it.
            found = found || line == c.line;
            all += line + "\n";
            // Checked in all cases and not just in the one with control bytes: a raw escape or
            // bell would act on the terminal of whoever reads the report.
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << c.what << ": " << line;
            EXPECT_EQ(line.find('\x07'), std::string::npos) << c.what << ": " << line;
        }
        EXPECT_TRUE(found) << c.what << "\n  wanted: " << c.line << "\n---\n" << all;
        // The result must be the last line. Its counts also catch a second warning or error that
        // the change was not meant to cause.
        EXPECT_EQ(report.lines.back(), std::string("result: ") + c.result) << c.what << "\n" << all;
        // rfind with position 0 asks whether the text starts with "ready". "ready (0 errors, 1
        // warning)" does, so status 0 is expected and warnings do not fail the check; "not ready
        // (1 error, 0 warnings)" does not, so 1 is expected.
        EXPECT_EQ(report.status, std::string(c.result).rfind("ready", 0) == 0 ? 0 : 1) << c.what;
    }
}

// With the scheduler down nothing is said of the printers: it could not
// be asked.
TEST(ReportDeployment, AStoppedSchedulerIsNotTakenForNoPrinter) {
    DeploymentFacts facts = ready();
    facts.printing.scheduler = said("scheduler is not running\n");
    // Together with the queues left over from ready(), this answer would bring the warning "no
    // system default printer among the queues lab, desk". Both searches below would find it, so
    // the test fails if the report reads these answers with the scheduler down.
    facts.printing.system_default = said("no system default destination\n");
    for (const std::string& line : report_deployment(facts).lines) {
        EXPECT_EQ(line.find("default printer"), std::string::npos) << line;
        EXPECT_EQ(line.find("queue"), std::string::npos) << line;
    }
}

// A scheduler that stops answering is not called running, and nothing is
// said of printers it could not be asked about.
TEST(ReportDeployment, ASchedulerThatStopsAnsweringIsNotCalledRunning) {
    DeploymentFacts facts = ready();
    // lpstat -r and lpstat -d keep their good answers from ready(). The report may not print "ok:
    // scheduler running" on the strength of the first one; it has to wait until the later
    // questions are answered too.
    facts.printing.queues = no_answer();
    facts.printing.accepting = {};
    for (const std::string& line : report_deployment(facts).lines) {
        EXPECT_EQ(line.find("scheduler running"), std::string::npos) << line;
        // This also matches "system default printer lab", so the default must go unmentioned
        // although lpstat -d did name it.
        EXPECT_EQ(line.find("printer lab"), std::string::npos) << line;
    }
}

// Where no candidate holds a document the check names them all, even when
// there is one candidate only, and the deployment is not ready.
TEST(ReportDeployment, NoFolderHoldingTheCourseIsAnError) {
    for (const std::vector<std::string>& folders :
         {std::vector<std::string>{"/srv/course"},
          std::vector<std::string>{"/home/student", "/srv/course"}}) {
        DeploymentFacts facts = ready();
        // Drops the three candidates from ready(), which would otherwise come before the ones
        // under test.
        facts.candidates.clear();
        // The error advises installing the course in this folder, so it is set to one that is
        // among the candidates in both rounds.
        facts.publisher_folder = "/srv/course";
        for (const std::string& folder : folders) facts.candidates.push_back({folder, "a folder"});
        // Here the program makes the choice itself, where the other tests write it in by hand.
        // This covers the step from the candidates to the report's "no course folder" line.
        facts.course = choose_course(facts.candidates);
        // A survey with nothing filled in counts as a missing document, not as an unreadable one.
        facts.documents = {{"TESTS.DOC", DocumentSurvey{}}};
        const DeploymentReport report = report_deployment(facts);
        // The folders as the missing document's line joins them: by commas, without descriptions,
        // and with no comma when there is one.
        const std::string where =
            folders.size() == 1 ? "/srv/course" : "/home/student, /srv/course";
        const std::vector<std::string> expected_start = {
            folders.size() == 1 ? "note: the course is looked for in /srv/course (a folder)"
                                : "note: the course is looked for in /home/student (a folder), "
                                  "then /srv/course (a folder)",
            "error: no course folder: no folder holds any course document; install the course in "
            "the publisher's folder /srv/course",
            "error: TESTS.DOC missing in " + where + ": its entry shows a notice instead",
        };
        // Stops the test when the report is too short, because the loop below would read past its
        // end. Lines after these three belong to the viewer, the printers and so on and are not
        // compared here.
        ASSERT_GE(report.lines.size(), expected_start.size());
        for (std::size_t i = 0; i < expected_start.size(); ++i) {
            EXPECT_EQ(report.lines[i], expected_start[i]) << where;
        }
        // One error for the folder and one for TESTS.DOC. The other facts are still those of
        // ready() and add nothing to the counts.
        EXPECT_EQ(report.lines.back(), "result: not ready (2 errors, 0 warnings)") << where;
        EXPECT_EQ(report.status, 1) << where;
    }
}

}  // namespace
}  // namespace cemenu
