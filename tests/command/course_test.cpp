/*
 * Builds real scratch folders, turns their paths into an ordered list with course_candidates and
 * checks which one choose_course settles on. A found course carries exactly one folder, while a
 * failed choice carries every folder looked in, so that a message can name them. The reason text
 * is checked along with the folders, because its wording depends on the place of the chosen folder
 * in the list.
 */
#include "command/course.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness/scratch_folder.h"

namespace cemenu {
namespace {

using harness::ScratchFolder;

// The first folder that holds any of the nine documents, under any case of
// its name and whatever the file is, is the course; the others are not
// looked at again.
TEST(ChooseCourse, TheFirstFolderThatHoldsAnyDocument) {
    struct Case {
        const char* what;
        const char* here;       // what the folder cemenu started in holds
        const char* publisher;  // what the publisher's holds
        int chosen;             // 0, 1, 2; -1: none
    };
    const Case cases[] = {
        {"the started-in folder first", "TESTS.DOC", "INSTRUCT.DOC", 0},
        {"one document is enough", "4562.DOC", "", 0},
        {"any case of the name", "sched_a.doc", "INSTRUCT.DOC", 0},
        {"a broken document is still the course's", "dir:SCHED_B.DOC", "INSTRUCT.DOC", 0},
        {"other files do not make a course", "README.TXT", "NEWFED.DOC", 1},
        {"a link to nothing is no document", "link:TESTS.DOC", "NEWFED.DOC", 1},
        {"the sample last", "", "", 2},
    };
    for (const Case& k : cases) {
        // Fresh folders for each row, so no document is left over from the row before. The sample
        // holds a document in every row, which is why each row expects a course to be found.
        ScratchFolder here{"cemenu-here"}, publisher{"cemenu-publisher"}, sample{"cemenu-sample"};
        sample.write("TESTS.DOC", "sample");
        // The prefix picks what is made and is cut off the name: "dir:SCHED_B.DOC" makes a
        // directory called SCHED_B.DOC, "link:TESTS.DOC" a dangling link called TESTS.DOC. An
        // empty string leaves the folder empty.
        const auto fill = [](const ScratchFolder& folder, const std::string& what) {
            if (what.empty()) return;
            if (what.rfind("dir:", 0) == 0) {
                mkdir(folder.at(what.substr(4)).c_str(), 0755);
            } else if (what.rfind("link:", 0) == 0) {
                symlink("nowhere", folder.at(what.substr(5)).c_str());
            } else {
                folder.write(what, "text");
            }
        };
        fill(here, k.here);
        fill(publisher, k.publisher);
        // Same order as the candidates below, so that k.chosen can index it.
        const std::vector<std::string> folders{here.path(), publisher.path(), sample.path()};
        const Course course =
            choose_course(course_candidates(here.path(), publisher.path(), sample.path()));
        EXPECT_TRUE(course.found) << k.what;
        ASSERT_EQ(course.folders.size(), 1u) << k.what;
        EXPECT_EQ(course.folders[0], folders[static_cast<std::size_t>(k.chosen)]) << k.what;
    }
}

TEST(ChooseCourse, SaysWhyAndNamesEveryFolderWhenNoneHoldsACourse) {
    ScratchFolder here{"cemenu-here"}, publisher{"cemenu-publisher"};
    const auto candidates = course_candidates(here.path(), publisher.path(), "/nonexistent/sample");
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[1].role, "the publisher's course folder");
    Course none = choose_course(candidates);
    // With no course, all candidates come back in order, even the one that does not exist on disk.
    EXPECT_EQ(none.folders,
              (std::vector<std::string>{here.path(), publisher.path(), "/nonexistent/sample"}));
    EXPECT_EQ(none.reason, "no folder holds any course document");
    EXPECT_FALSE(none.found);
    // One candidate that holds nothing is no course either.
    EXPECT_FALSE(choose_course(course_candidates("", "", publisher.path())).found);

    // The candidates made earlier are used again: choose_course looks at the folders when it is
    // called, so a document written since then counts.
    publisher.write("NEWFED.DOC", "text");
    const Course course = choose_course(candidates);
    EXPECT_EQ(course.folders, std::vector<std::string>{publisher.path()});
    EXPECT_EQ(course.reason,
              "the publisher's course folder is the first that holds course documents");
    // Now both folders hold NEWFED.DOC and the earlier one wins. Its reason leaves out "is the
    // first that", which is said of the publisher's folder above.
    here.write("NEWFED.DOC", "text");
    EXPECT_EQ(choose_course(candidates).reason,
              "the folder cemenu was started in holds course documents");
    // A build without a publisher's folder looks in two.
    EXPECT_EQ(course_candidates(here.path(), "", "/s").size(), 2u);
}

}  // namespace
}  // namespace cemenu
