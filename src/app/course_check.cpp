/*
 * Checks a folder of course documents in two steps. The survey does the file work: it stats the
 * folder, then finds, reads and audits each document, leaving the outcome in a plain facts
 * structure. The report turns those facts into levelled lines and a status without touching the
 * disk, so it can be run on facts made by hand. A failure in the survey is stored as words, not
 * thrown, and becomes an error line in the report.
 */
#include "app/course_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command/course.h"
#include "command/document.h"
#include "model/cp437.h"

namespace cemenu {
namespace {

// How much of a document is looked at: course documents are a few hundred
// kilobytes at most.
constexpr std::size_t kLookedAt = std::size_t{64} << 20;

std::string numbers(const std::vector<std::size_t>& lines, std::size_t count) {
    std::string out = count == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
    }
    if (count > lines.size()) out += ", ...";
    return out;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// `digits` is a minimum, padded with zeros: 0xE9 gives "E9" with 2 and "00E9" with 4, while
// 0x1F600 with 4 keeps its five digits.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

void report_encoding(const std::string& name, const std::string& path, const DocumentAudit& audit,
                     CheckLines& lines) {
    if (audit.stray.line == 0) {
        lines.ok(name + " found, " +
                 (audit.encoding == DocumentEncoding::kUtf8 ? "UTF-8 throughout"
                                                            : "code page 437 (DOS text)") +
                 ": " + path);
        return;
    }
    lines.ok(name + " found: " + path);
    const std::string start = stray_byte_words(name, audit.stray, audit.stray_byte) + ": ";
    // One stray byte has two outcomes: either the whole document falls back to code page 437,
    // spoiling its other characters beyond ASCII, or that byte alone does.
    if (audit.encoding == DocumentEncoding::kCp437) {
        lines.warning(start +
                      "it will be read as code page 437 from line 1, so every character "
                      "beyond ASCII shows wrong; write that character in UTF-8");
    } else {
        lines.warning(start + "that byte shows as its code page 437 character; write it in UTF-8");
    }
}

// Findings here are warnings and notes, never errors, so a document with wide lines or stray bytes
// still leaves the result "ready" and the status 0.
void report_audit(const std::string& name, const std::string& path, const DocumentAudit& audit,
                  CheckLines& lines) {
    report_encoding(name, path, audit, lines);
    if (audit.wide_count > 0) {
        lines.warning(name + " has " + plural(audit.wide_count, "line", "lines") + " wider than " +
                      std::to_string(kDocumentColumns) + " columns (" +
                      numbers(audit.wide_lines, audit.wide_count) + "; the widest " +
                      std::to_string(audit.widest) +
                      " columns): the viewer wraps each onto the next row; shorten them");
    }
    if (audit.unshown_count > 0) {
        std::string which;
        for (const DocumentAudit::Unshown& u : audit.unshown) {
            std::string character;
            append_utf8(character, u.character);
            which += (which.empty() ? "" : ", ") + std::string("U+") + hex(u.character, 4) + " " +
                     character + " (line " + std::to_string(u.line) + ")";
        }
        if (audit.unshown_count > audit.unshown.size()) which += ", ...";
        lines.note(name + " has " +
                   plural(audit.unshown_count, "character", "different characters") +
                   " that a locale without UTF-8 shows as ?: " + which);
    }
    if (audit.page_break_count > 0) {
        // The breaks and the lines listed for them are counted apart: `numbers` gets
        // page_break_lines, so its "line" or "lines" and its ", ..." follow the lines, not the
        // number of breaks.
        lines.note(name + " has " + plural(audit.page_break_count, "page break", "page breaks") +
                   " (form feeds; " + numbers(audit.page_breaks, audit.page_break_lines) +
                   "): the viewer shows each as a rule of its own, the printer starts a new "
                   "page");
    }
}

}  // namespace

// Ends without punctuation, so that a caller can go on with the consequence, as report_encoding
// does after a colon.
std::string stray_byte_words(const std::string& name, const TextPlace& stray,
                             std::uint8_t stray_byte) {
    return name + " is UTF-8 up to line " + std::to_string(stray.line) + ", column " +
           std::to_string(stray.column) + ", where byte 0x" + hex(stray_byte, 2) + " is not UTF-8";
}

// Only a bad folder ends the report early. A bad document adds its error and the loop goes on to
// the next, so one run shows every document's trouble; both ways out go through done(), which adds
// the result line.
CheckReport report_course_folder(const CourseFolderFacts& facts) {
    CheckLines lines;
    lines.note("checking " + facts.folder + " as a course folder, before it is installed");
    if (!facts.not_a_folder.empty()) {
        lines.error(facts.folder + ": " + facts.not_a_folder + ": give the folder that holds " +
                    "the nine documents");
        return lines.done();
    }
    for (const CourseFolderFacts::Document& d : facts.documents) {
        using State = DocumentSurvey::State;
        switch (d.survey.state) {
            case State::kMissing:
                lines.error(d.name + " missing in " + facts.folder +
                            ": its entry would show a notice instead");
                continue;
            case State::kNotRegular:
                lines.error(d.name + " not a regular file: " + d.survey.path);
                continue;
            case State::kUnreadable:
                lines.error(d.name + " unreadable (" + d.survey.reason + "): " + d.survey.path +
                            ": every student must be able to read it (chmod a+r)");
                continue;
            case State::kFound:
                break;
        }
        // The survey found the file but opening or reading it failed afterwards: no audit was
        // stored, and read_error says why.
        if (!d.audit) {
            lines.error(d.name + " unreadable (" + d.read_error + "): " + d.survey.path);
            continue;
        }
        if (d.cut) {
            lines.note(d.name + " is larger than " + std::to_string(kLookedAt >> 20) +
                       " MiB: only its start was looked at");
        }
        report_audit(d.name, d.survey.path, *d.audit, lines);
    }
    return lines.done();
}

// stat follows symbolic links, so a link to a folder passes as a folder.
CourseFolderFacts survey_course_folder(const std::string& folder) {
    CourseFolderFacts facts;
    facts.folder = folder;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        facts.not_a_folder = std::strerror(errno);
        return facts;
    }
    if (!S_ISDIR(info.st_mode)) {
        facts.not_a_folder = "not a folder";
        return facts;
    }
    for (const char* name : kCourseDocuments) {
        CourseFolderFacts::Document d;
        d.name = name;
        d.survey = survey_document({folder}, name);
        if (d.survey.state == DocumentSurvey::State::kFound) {
            // The survey's answer can be out of date by now, so the opening is checked again and
            // its failure kept for the report.
            const OpenedDocument document = open_document({folder}, name);
            std::string bytes;
            // Room for what the file holds, not for the bound.
            struct stat size {};
            // The extra byte past the bound is what tells a cut file: one of exactly 64 MiB reads
            // whole and is not cut, one a byte longer fills the limit and is. A 1000-byte file
            // gets a limit of 1001. If the size cannot be had, the bound alone applies.
            const std::size_t limit =
                document.ok() && fstat(document.fd(), &size) == 0
                    ? std::min(static_cast<std::size_t>(size.st_size) + 1, kLookedAt + 1)
                    : kLookedAt + 1;
            const int error =
                document.ok() ? read_up_to(document.fd(), limit, bytes) : document.error_number();
            if (document.ok() && error == 0) {
                d.cut = bytes.size() > kLookedAt;
                if (d.cut) bytes.resize(kLookedAt);
                d.audit = audit_document(bytes);
            } else {
                d.read_error = std::strerror(error);
            }
        }
        // Added whatever its state, in the order of kCourseDocuments, so that missing and
        // unreadable documents reach the report too.
        facts.documents.push_back(std::move(d));
    }
    return facts;
}

}  // namespace cemenu
