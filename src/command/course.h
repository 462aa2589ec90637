// Which folder holds the course: one folder for every entry, so that a
// student never sees documents of two courses mixed.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace cemenu {

// The nine documents the menu's entries show or print.
inline constexpr std::array<const char*, 9> kCourseDocuments{
    "INSTRUCT.DOC", "NEWFED.DOC",  "NEWSTATE.DOC", "SCHED_A.DOC", "SCHED_B.DOC",
    "SCHED_C.DOC",  "SCHED_D.DOC", "4562.DOC",     "TESTS.DOC"};

// A folder that may hold the course, and what it is to the user.
struct CourseCandidate {
    std::string folder;
    std::string role;  // "the folder cemenu was started in", ...
};

// The folders cemenu looks in, in order: the one it is started in, the
// publisher's, the sample's. An empty folder is left out.
std::vector<CourseCandidate> course_candidates(const std::string& started_in,
                                               const std::string& publisher,
                                               const std::string& sample);

struct Course {
    // Where every document is read from: the chosen folder alone, or all
    // the candidates when none holds a document (a notice then names them).
    std::vector<std::string> folders;
    std::string reason;  // why that folder, as a sentence's end
    bool found = false;  // a candidate holds a document
};

// The first candidate that holds any of the nine documents (by any case of
// its name, whatever the file is: a broken document is still the course's).
Course choose_course(const std::vector<CourseCandidate>& candidates);

// The folder this process was started in (as getcwd says), or "." when it
// cannot be named.
std::string current_folder();

}  // namespace cemenu
