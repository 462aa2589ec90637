/*
 * Works in two halves: survey_deployment does the looking and fills a DeploymentFacts, and
 * report_deployment turns those facts into lines without probing the system again. The report
 * functions share one Lines object, which keeps the text in call order and counts errors and
 * warnings. Only errors make the exit status 1. The survey's steps build on each other: the course
 * is chosen before its documents are examined, and PATH is read before programs are looked up on
 * it.
 */
#include "app/deployment_check.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "command/viewer_settings.h"
#include "model/text.h"

namespace cemenu {
namespace {

using State = DocumentSurvey::State;

// lpstat's answers are read for their words: asked in the C locale, and
// not for long, as a scheduler that does not answer must not hang the check.
constexpr std::chrono::seconds kLpstatLimit{5};

// An unset variable and an empty one both come back as "", so the report treats them alike.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

BoundedRun ask_lpstat(const std::string& lpstat, const char* option) {
    std::vector<std::string> environment;
    // Filters a copy of the environment, so this process keeps its own locale. LANGUAGE needs a
    // test of its own because "LANG=" includes the equals sign and does not match it.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LC_", 0) != 0 && entry.rfind("LANG=", 0) != 0 &&
            entry.rfind("LANGUAGE=", 0) != 0) {
            environment.push_back(entry);
        }
    }
    environment.emplace_back("LC_ALL=C");
    return run_bounded({lpstat, option}, environment, kLpstatLimit);
}

// What lpstat said, or why it said nothing.
std::string lpstat_words(const char* option, const BoundedRun& run) {
    // The order of the tests matters: a failed start or a timeout is told first, and the wait
    // status is read only when there is no first line to quote. A normal answer reads: lpstat -r:
    // "scheduler is running".
    std::string said = "lpstat " + std::string(option) + ": ";
    if (run.start_error != 0)
        return said + "could not be started: " + std::strerror(run.start_error);
    if (run.timed_out)
        return said + "no answer within " + std::to_string(kLpstatLimit.count()) + " s";
    const std::string line = first_line(run.output);
    if (!line.empty()) return said + "\"" + line + "\"";
    return said +
           (WIFEXITED(run.status) ? "said nothing" : "ended by " + describe_status(run.status));
}

const char* encoding_name(DocumentEncoding encoding) {
    return encoding == DocumentEncoding::kUtf8 ? "UTF-8" : "code page 437";
}

std::string folder_names(const std::vector<std::string>& folders) {
    std::string out;
    for (const std::string& folder : folders) out += (out.empty() ? "" : ", ") + folder;
    return out;
}

// Collects the report. The level is both the prefix a script greps and the key for counting, so it
// must be spelled exactly "error" or "warning" to count; other levels are only printed.
class Lines {
public:
    void add(const char* level, const std::string& text) {
        lines_.push_back(std::string(level) + ": " + text);
        if (std::strcmp(level, "error") == 0) ++errors_;
        if (std::strcmp(level, "warning") == 0) ++warnings_;
    }
    DeploymentReport done() {
        const auto count = [](int n, const char* what) {
            return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
        };
        // With no errors and two warnings this gives "result: ready (0 errors, 2 warnings)" and
        // status 0.
        lines_.push_back(std::string("result: ") + (errors_ == 0 ? "ready" : "not ready") + " (" +
                         count(errors_, "error") + ", " + count(warnings_, "warning") + ")");
        // Moves the lines out, so done must be the last call on the object.
        return {std::move(lines_), errors_ == 0 ? 0 : 1};
    }

private:
    std::vector<std::string> lines_;
    int errors_ = 0;
    int warnings_ = 0;
};

void report_course(const DeploymentFacts& facts, Lines& lines) {
    std::string order;
    for (const CourseCandidate& c : facts.candidates) {
        order += (order.empty() ? "" : ", then ") + c.folder + " (" + c.role + ")";
    }
    lines.add("note", "the course is looked for in " + order);
    if (facts.course.found) {
        // front() needs at least one folder whenever found is true.
        lines.add("ok",
                  "course folder " + facts.course.folders.front() + ": " + facts.course.reason);
    } else {
        lines.add("error", "no course folder: " + facts.course.reason);
    }
}

void report_documents(const DeploymentFacts& facts, Lines& lines) {
    const std::string where = folder_names(facts.course.folders);
    for (const auto& [name, survey] : facts.documents) {
        // There is no default: a new state needs its own case here, or its documents would get no
        // line at all.
        switch (survey.state) {
            case State::kFound:
                lines.add("ok",
                          name + " found, " + encoding_name(survey.encoding) + ": " + survey.path);
                break;
            case State::kMissing:
                lines.add("error", name + " missing in " + where);
                break;
            case State::kNotRegular:
                lines.add("error", name + " not a regular file: " + survey.path);
                break;
            case State::kUnreadable:
                lines.add("error", name + " unreadable (" + survey.reason + "): " + survey.path);
                break;
        }
    }
}

// The caller sets how grave an absence is through level, and without names what is lost. A program
// that was found but refused is told apart from one not on PATH, since the remedy differs.
void report_program(const char* role, const char* name, const FoundProgram& found,
                    const std::string& search_path, const char* level, const char* without,
                    Lines& lines) {
    const std::string what = std::string(role) + " " + name;
    if (found.path) {
        lines.add("ok", what + " is " + *found.path);
    } else if (!found.refused.empty()) {
        lines.add(level, what + " cannot be run: " + found.refused + ": " +
                             std::strerror(found.refused_error) + " (" + without + ")");
    } else {
        lines.add(level, what + " not found on PATH=" + search_path + " (" + without + ")");
    }
}

void report_printing(const DeploymentFacts& facts, Lines& lines) {
    // Without lpstat neither query was run, so default_printer and scheduler hold no answers to
    // judge.
    if (!facts.lpstat.path) {
        lines.add("warning", "lpstat not found on PATH=" + facts.search_path +
                                 ": the default printer and the scheduler are not known");
    } else {
        const std::string said = lpstat_words("-d", facts.default_printer);
        const std::string answer = first_line(facts.default_printer.output);
        const std::string prefix = "system default destination: ";
        // rfind from position 0 tests for a prefix. "system default destination: office" yields
        // the printer "office". An answer cut off by the time limit does not count, even if its
        // first line fits.
        if (!facts.default_printer.timed_out && answer.rfind(prefix, 0) == 0) {
            lines.add("ok", "default printer " + answer.substr(prefix.size()) + " (" + said + ")");
        } else {
            lines.add("warning", "no default printer (" + said + ")");
        }
        const std::string running = "scheduler is running";
        // The whole line must match, in the wording lpstat uses in the C locale that ask_lpstat
        // sets.
        if (!facts.scheduler.timed_out && first_line(facts.scheduler.output) == running) {
            lines.add("ok", "scheduler running (" + lpstat_words("-r", facts.scheduler) + ")");
        } else {
            lines.add("warning",
                      "scheduler not running (" + lpstat_words("-r", facts.scheduler) + ")");
        }
    }
    // lp takes these before the system's default.
    if (!facts.lpdest.empty()) lines.add("note", "LPDEST=" + facts.lpdest + ": lp prints there");
    // This and the LPDEST note stand outside the lpstat branch, as the variables steer lp whether
    // or not lpstat exists. With both set, the PRINTER line says that LPDEST wins.
    if (!facts.printer_variable.empty()) {
        lines.add("note",
                  "PRINTER=" + facts.printer_variable +
                      (facts.lpdest.empty() ? ": lp prints there" : ": LPDEST comes first"));
    }
}

void report_terminal(const DeploymentFacts& facts, Lines& lines) {
    // Tested before term_entry, which for an empty TERM was looked up with an empty name. Nothing
    // in this function is an error, so a poor terminal or locale leaves the exit status alone.
    if (facts.term.empty()) {
        lines.add("warning", "TERM is not set: cemenu needs a terminal type");
    } else if (facts.term_entry == TerminfoEntry::kUsable) {
        lines.add("ok", "terminal TERM=" + facts.term + " is known to terminfo");
    } else if (facts.term_entry == TerminfoEntry::kCannotMoveCursor) {
        lines.add("warning",
                  "terminal TERM=" + facts.term + " cannot move its cursor: cemenu refuses it");
    } else {
        lines.add("warning", "terminal TERM=" + facts.term +
                                 " is not in the terminfo database: cemenu draws as for a plain "
                                 "ANSI terminal and shows documents with TERM=" +
                                 kViewerTermForUnknown);
    }
    const std::string locale = "locale " + facts.locale + ", character set " + facts.codeset;
    // Comes before the codeset test because, after a failed setlocale, the locale and character
    // set shown are the ones in force, not those the environment asked for.
    if (!facts.locale_installed) {
        lines.add("warning", "the locale the environment names is not installed: " + locale);
    } else if (facts.codeset == "UTF-8") {
        lines.add("ok", locale);
    } else {
        lines.add("note", locale + ": documents show plain stand-ins for what it cannot show");
    }
}

}  // namespace

DeploymentReport report_deployment(const DeploymentFacts& facts) {
    Lines lines;
    report_course(facts, lines);
    report_documents(facts, lines);
    // A missing less is an error and fails the check; a missing lp costs one entry and is only a
    // warning.
    report_program("viewer", "less", facts.viewer, facts.search_path, "error",
                   "entries A to I cannot show a document", lines);
    report_program("printer command", "lp", facts.printer, facts.search_path, "warning",
                   "entry J cannot print", lines);
    report_printing(facts, lines);
    report_terminal(facts, lines);
    return lines.done();
}

DeploymentFacts survey_deployment(const std::string& publisher_folder,
                                  const std::string& sample_folder, bool locale_installed) {
    DeploymentFacts facts;
    // The full candidate list is kept beside the choice, so the report can say where it looked
    // even when no course was found.
    facts.candidates = course_candidates(current_folder(), publisher_folder, sample_folder);
    facts.course = choose_course(facts.candidates);
    for (const char* name : kCourseDocuments) {
        facts.documents.emplace_back(name, survey_document(facts.course.folders, name));
    }
    // Stored so that the messages quote the same PATH that was searched.
    facts.search_path = search_path_from_environment();
    facts.viewer = find_on_path("less", facts.search_path);
    facts.printer = find_on_path("lp", facts.search_path);
    facts.lpstat = find_on_path("lpstat", facts.search_path);
    // Two runs, each bounded by kLpstatLimit, so a silent scheduler can hold up the check for
    // about ten seconds.
    if (facts.lpstat.path) {
        facts.default_printer = ask_lpstat(*facts.lpstat.path, "-d");
        facts.scheduler = ask_lpstat(*facts.lpstat.path, "-r");
    }
    facts.lpdest = variable("LPDEST");
    facts.printer_variable = variable("PRINTER");
    facts.term = variable("TERM");
    facts.term_entry = look_up_terminfo(facts.term);
    // A null locale only asks for the current setting and changes nothing. nl_langinfo below
    // depends on the same setting, so the caller must have run setlocale first.
    const char* locale = setlocale(LC_CTYPE, nullptr);
    facts.locale = locale != nullptr ? locale : "C";
    facts.codeset = nl_langinfo(CODESET);
    facts.locale_installed = locale_installed;
    return facts;
}

}  // namespace cemenu
