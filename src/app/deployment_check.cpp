/*
 * Checks what a session would meet on this machine, in two steps: survey_deployment looks and
 * fills a DeploymentFacts, then report_deployment words it. One CheckLines passes through the
 * section functions, which append to it in reading order, and its done() gives the finished
 * report. The section functions in this part look nothing up again, so a new check needs a field
 * filled by the survey before a section can word it. Within the survey the course is chosen before
 * its documents are examined, and the search path is read before the programs are looked for on
 * it.
 */
#include "app/deployment_check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/course_check.h"
#include "app/environment.h"
#include "command/viewer_settings.h"
#include "model/text.h"
#include "posix/idle_timeout.h"
#include "posix/session_log.h"

namespace cemenu {
namespace {

using State = DocumentSurvey::State;

// How a forced command gets a UTF-8 locale whatever the client sends:
// LC_ALL wins over the LC_CTYPE and LANG that sshd's AcceptEnv lets in.
constexpr const char* kLocaleFix =
    "for a forced command set SetEnv LANG=C.UTF-8 LC_ALL=C.UTF-8 in its Match block of "
    "sshd_config, or command=\"env LC_ALL=C.UTF-8 cemenu\" for one key; in a shell, "
    "LC_ALL=C.UTF-8 cemenu";

// Everything but kUtf8 is named code page 437, so a further DocumentEncoding value needs its own
// branch here.
const char* encoding_name(DocumentEncoding encoding) {
    return encoding == DocumentEncoding::kUtf8 ? "UTF-8" : "code page 437";
}

// Joins the folders for a message: "/a" and "/b" become "/a, /b", and an empty list gives an empty
// string.
std::string folder_names(const std::vector<std::string>& folders) {
    std::string out;
    for (const std::string& folder : folders) out += (out.empty() ? "" : ", ") + folder;
    return out;
}

// Notes the search order first, so that the verdict after it can be understood, then gives an
// error when no course was found or an ok line for the chosen folder. A warning may follow that ok
// line: the sample course works, but is probably not what students should get.
void report_course(const DeploymentFacts& facts, CheckLines& lines) {
    std::string order;
    for (const CourseCandidate& c : facts.candidates) {
        order += (order.empty() ? "" : ", then ") + c.folder + " (" + c.role + ")";
    }
    lines.note("the course is looked for in " + order);
    if (!facts.course.found) {
        lines.error("no course folder: " + facts.course.reason +
                    "; install the course in the publisher's folder " + facts.publisher_folder);
        // front() below needs at least one folder, so a course that was not found must not get
        // past this point.
        return;
    }
    const std::string& chosen = facts.course.folders.front();
    lines.ok("course folder " + chosen + ": " + facts.course.reason);
    // The warning makes sense only when a publisher's folder is configured and the sample was
    // chosen all the same. The folders are compared as plain strings, so both must be spelled
    // alike.
    if (facts.publisher_folder.empty() || chosen != facts.sample_folder) return;
    std::string warning = "students get the sample course: the publisher's course folder " +
                          facts.publisher_folder + " holds no course document";
    // Where file names are case-sensitive, a course in /srv/Course is not found when /srv/COURSE
    // is configured. Each such folder is named with the rename that cures it.
    for (const std::string& look_alike : facts.publisher_look_alikes) {
        warning += "; " + look_alike + " differs from it only in case: rename it " +
                   facts.publisher_folder;
    }
    // With a look-alike present the rename is the advice, so installing is suggested only when
    // there is none.
    if (facts.publisher_look_alikes.empty()) warning += "; install the course there";
    lines.warning(warning);
}

// Gives each surveyed document one line for its state; a found one can get a second line about a
// stray byte. The switch has no default, so a new State value needs a case here or its documents
// go unreported.
void report_documents(const DeploymentFacts& facts, CheckLines& lines) {
    const std::string where = folder_names(facts.course.folders);
    for (const auto& [name, survey] : facts.documents) {
        switch (survey.state) {
            case State::kFound:
                lines.ok(name + " found, " + encoding_name(survey.encoding) + ": " + survey.path);
                if (survey.stray.line != 0) {
                    // The command suggested at the end takes the path up to its last slash:
                    // /srv/course/TESTS.DOC gives cemenu --check /srv/course.
                    lines.warning(stray_byte_words(name, survey.stray, survey.stray_byte) +
                                  ": it is read as code page 437 from line 1; cemenu --check " +
                                  survey.path.substr(0, survey.path.rfind('/')) + " says more");
                }
                break;
            case State::kMissing:
                // A missing document has no path to show, so the message lists the folders that
                // were searched.
                lines.error(name + " missing in " + where + ": its entry shows a notice instead");
                break;
            case State::kNotRegular:
                lines.error(name + " not a regular file: " + survey.path +
                            ": put the document there in its place");
                break;
            case State::kUnreadable:
                lines.error(name + " unreadable (" + survey.reason + "): " + survey.path +
                            ": every student must be able to read it (chmod a+r)");
                break;
        }
    }
}

// Reports one program by three outcomes: found, present but not runnable, or absent. The caller's
// "needed" decides only how serious the last two are, and "without" says what the student loses.
void report_program(const char* role, const char* name, const FoundProgram& found,
                    const std::string& search_path, bool needed, const char* without,
                    const char* package, CheckLines& lines) {
    const std::string what = std::string(role) + " " + name;
    std::string problem;
    if (found.path) {
        lines.ok(what + " is " + *found.path);
        return;
    }
    // A refused file exists but could not be run, so the message gives its path and the system's
    // reason instead of advising an install.
    if (!found.refused.empty()) {
        problem = what + " cannot be run: " + found.refused + ": " +
                  std::strerror(found.refused_error) + " (" + without + ")";
    } else {
        problem = what + " not found on PATH=" + search_path + " (" + without +
                  "): apt-get install " + package;
    }
    if (needed) {
        lines.error(problem);
    } else {
        lines.warning(problem);
    }
}

// The tests run from the most definite verdict to the least: no TERM, a proper entry, a refusal, a
// generic entry, and last a type that terminfo lacks. The first two failures that stop cemenu are
// errors; the last two leave it usable with plain drawing and are warnings.
void report_terminal(const DeploymentFacts& facts, CheckLines& lines) {
    using Use = TerminalTypeVerdict::Use;
    const TerminalTypeVerdict& verdict = facts.term_verdict;
    if (facts.term.empty()) {
        lines.error(
            "TERM is not set: cemenu refuses to start without a terminal type; a student's "
            "ssh sends its own when the session has a terminal (pty in authorized_keys, "
            "PermitTTY yes)");
        return;
    }
    const std::string term = "TERM=\"" + facts.term + "\"";
    if (verdict.use == Use::kEntry) {
        lines.ok("terminal " + term + " is known to terminfo");
    } else if (verdict.use == Use::kRefused) {
        lines.error("terminal " + term + ": cemenu refuses it (" + verdict.refusal +
                    "); the student's terminal program must name its own type "
                    "(xterm-256color, ...)");
    } else if (verdict.generic_entry) {
        lines.warning("terminal " + term +
                      " has only a generic terminfo entry, which names no real terminal: cemenu "
                      "draws as for a plain ANSI terminal and shows documents with TERM=" +
                      kViewerTermForUnknown +
                      "; the student's terminal program must name its own type, or force one "
                      "for this student only (env TERM=xterm-256color cemenu)");
    } else {
        lines.warning("terminal " + term +
                      " is not in the terminfo database: cemenu draws as for a plain ANSI "
                      "terminal and shows documents with TERM=" +
                      kViewerTermForUnknown +
                      "; install the entry (apt-get install ncurses-term), or force a known "
                      "type for this student only (env TERM=xterm-256color cemenu)");
    }
}

// Only a UTF-8 locale gets an ok line; the three warnings differ in the cause they name and share
// the same remedy.
void report_locale(const LocaleFacts& locale, CheckLines& lines) {
    const std::string source = locale.source();
    const std::string charset = "character set " + codeset_name(locale.codeset);
    const bool utf8 = is_utf8_codeset(locale.codeset);
    // This must be tested first. With LANG=de_DE.UTF-8 not installed, the C locale is in force
    // while source() still names LANG, so the last branch would say that locale C came from it.
    if (!locale.installed) {
        lines.warning(source +
                      " names a locale that is not installed here: the C locale is in "
                      "force, " +
                      charset +
                      ", so boxes are drawn with the terminal's line-drawing set and "
                      "documents show stand-ins; " +
                      kLocaleFix);
    } else if (source.empty()) {
        lines.warning("none of LC_ALL, LC_CTYPE and LANG is set: the C locale is in force, " +
                      charset +
                      ", so boxes are drawn with the terminal's line-drawing set and documents "
                      "show stand-ins; " +
                      kLocaleFix);
    } else if (utf8) {
        lines.ok("locale " + locale.locale + " from " + source + ", " + charset);
    } else {
        lines.warning("locale " + locale.locale + " from " + source + ", " + charset +
                      ", not UTF-8: boxes are drawn with the terminal's line-drawing set and "
                      "documents show stand-ins; " +
                      kLocaleFix);
    }
}

// Words the same reading of TMOUT that parse_idle_timeout gives. Leaving it unset or switching it
// off is a legitimate choice and gets a note; a value that cannot be read gets a warning, because
// its setter expected a limit.
void report_idle_end(const std::optional<std::string>& tmout, CheckLines& lines) {
    // The cases other than kUnset dereference tmout, so a null pointer must be read as kUnset.
    const IdleTimeout timeout = parse_idle_timeout(tmout ? tmout->c_str() : nullptr);
    switch (timeout.reading) {
        case IdleTimeout::Reading::kSeconds:
            lines.ok("a session nobody uses ends after " + std::to_string(timeout.after.count()) +
                     " s without a key (TMOUT=" + *tmout + ")");
            break;
        case IdleTimeout::Reading::kUnset:
            lines.note(
                "TMOUT is not set: a session nobody uses never ends; set it where the student's "
                "session starts (for a forced command SetEnv TMOUT=900 in its Match block of "
                "sshd_config)");
            break;
        case IdleTimeout::Reading::kNever:
            lines.note("TMOUT=\"" + *tmout + "\": a session nobody uses never ends");
            break;
        case IdleTimeout::Reading::kNotANumber:
            lines.warning("TMOUT=\"" + *tmout +
                          "\" is not a whole number of seconds: a session nobody uses never "
                          "ends; give it in seconds (TMOUT=900 for 15 minutes)");
            break;
    }
}

// Takes an errno value, 0 meaning that a logger answers. A missing logger is only a note, as
// sessions run without it.
void report_system_log(int error, CheckLines& lines) {
    if (error == 0) {
        lines.ok(
            "a system logger takes the session log at /dev/log: journalctl -t cemenu, or "
            "/var/log/syslog");
    } else {
        lines.note(std::string("nothing takes the session log at /dev/log (") +
                   std::strerror(error) +
                   "): sessions are not logged; a system logger keeps them (systemd-journald, "
                   "or apt-get install rsyslog)");
    }
}

// The folders beside `folder` whose names differ from its own only in case.
std::vector<std::string> look_alikes(const std::string& folder) {
    std::vector<std::string> found;
    // "/srv/Course" splits into "/srv" and "Course". For "/course" the slash is at 0 and the
    // parent is the root itself; a name without a slash has no parent to list and yields nothing.
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return found;
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    const std::string name = folder.substr(slash + 1);
    // The pointer closes the directory on every way out, and does not call closedir when opendir
    // failed.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(parent.c_str()), closedir);
    if (!dir) return found;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string candidate = entry->d_name;
        // Skips the folder itself and names that differ in more than the case of ASCII letters.
        if (candidate == name || ascii_upper(candidate) != ascii_upper(name)) continue;
        // The root is dropped before the slash is added, so the result is "/Course" and not
        // "//Course".
        const std::string path = (parent == "/" ? "" : parent) + "/" + candidate;
        struct stat info {};
        // stat follows symbolic links, so a link to a folder counts as one; an entry that cannot
        // be examined is passed over.
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) found.push_back(path);
    }
    return found;
}

}  // namespace

DeploymentReport report_deployment(const DeploymentFacts& facts) {
    CheckLines lines;
    report_course(facts, lines);
    report_documents(facts, lines);
    // less is needed, so its absence is an error; without lp only printing is lost, which is a
    // warning.
    report_program("viewer", "less", facts.viewer, facts.search_path, true,
                   "entries A to I cannot show a document", "less", lines);
    report_program("printer command", "lp", facts.printer, facts.search_path, false,
                   "entry J cannot print", "cups-client", lines);
    report_printing(facts.printing, lines);
    report_terminal(facts, lines);
    report_locale(facts.locale, lines);
    report_idle_end(facts.tmout, lines);
    report_system_log(facts.system_log_error, lines);
    return lines.done();
}

DeploymentFacts survey_deployment(const std::string& publisher_folder,
                                  const std::string& sample_folder, bool locale_installed) {
    DeploymentFacts facts;
    facts.publisher_folder = publisher_folder;
    facts.sample_folder = sample_folder;
    facts.candidates = course_candidates(current_folder(), publisher_folder, sample_folder);
    facts.course = choose_course(facts.candidates);
    // With no publisher's folder configured there is no name to compare with.
    if (!publisher_folder.empty()) facts.publisher_look_alikes = look_alikes(publisher_folder);
    for (const char* name : kCourseDocuments) {
        facts.documents.emplace_back(name, survey_document(facts.course.folders, name));
    }
    facts.search_path = search_path_from_environment();
    facts.viewer = find_on_path("less", facts.search_path);
    facts.printer = find_on_path("lp", facts.search_path);
    facts.printing = survey_printing(facts.search_path);
    facts.term = environment_value("TERM");
    facts.term_verdict = look_up_terminal_type(facts.term);
    facts.locale = locale_facts(locale_installed);
    // Read with getenv and not environment_value, which would make an empty TMOUT look the same as
    // one that is not set.
    if (const char* tmout = std::getenv("TMOUT")) facts.tmout = tmout;
    facts.system_log_error = system_log_error();
    return facts;
}

}  // namespace cemenu
