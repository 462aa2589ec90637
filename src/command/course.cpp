/*
 * Lists the candidate folders in order of preference and settles on the first that holds a course
 * document, along with the reason in words.
 */
#include "command/course.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "command/document.h"

namespace cemenu {
namespace {

// Anything but kNone counts, so even a FIFO or a folder bearing a document's name marks this as
// the course's folder.
bool holds_a_document(const std::string& folder) {
    return std::any_of(kCourseDocuments.begin(), kCourseDocuments.end(), [&](const char* name) {
        return find_document(folder, name).found != Lookup::Found::kNone;
    });
}

}  // namespace

std::vector<CourseCandidate> course_candidates(const std::string& started_in,
                                               const std::string& publisher,
                                               const std::string& sample) {
    std::vector<CourseCandidate> out;
    if (!started_in.empty()) out.push_back({started_in, "the folder cemenu was started in"});
    if (!publisher.empty()) out.push_back({publisher, "the publisher's course folder"});
    if (!sample.empty()) out.push_back({sample, "the sample course"});
    return out;
}

Course choose_course(const std::vector<CourseCandidate>& candidates) {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!holds_a_document(candidates[i].folder)) continue;
        std::string reason = candidates[i].role;
        // The index is the place in the list after empty folders were dropped: with no started_in,
        // the publisher's folder stands at 0 and gets the short wording.
        reason += i == 0 ? " holds course documents" : " is the first that holds course documents";
        return {{candidates[i].folder}, reason, true};
    }
    Course none{{}, "no folder holds any course document", false};
    for (const CourseCandidate& candidate : candidates) none.folders.push_back(candidate.folder);
    return none;
}

std::string current_folder() {
    char folder[PATH_MAX];
    // getcwd fails when, for example, the path and its closing NUL do not fit the buffer; "."
    // still names the same folder in file lookups.
    return getcwd(folder, sizeof folder) != nullptr ? folder : ".";
}

}  // namespace cemenu
