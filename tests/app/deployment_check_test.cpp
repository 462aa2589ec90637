/*
 * Builds the facts of a deployment by hand, with no course document in any candidate folder, and
 * checks the wording, order, totals and status of the report made from them.
 */
#include "app/deployment_check.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

// Where no candidate holds a document the check names them all, even when
// there is one candidate only, and the deployment is not ready.
TEST(ReportDeployment, NoFolderHoldingTheCourseIsAnError) {
    for (const std::vector<std::string>& folders :
         {std::vector<std::string>{"/srv/course"},
          std::vector<std::string>{"/home/student", "/srv/course"}}) {
        DeploymentFacts facts;
        for (const std::string& folder : folders) facts.candidates.push_back({folder, "a folder"});
        facts.course = choose_course(facts.candidates);
        // A survey left at its defaults is one that found nothing, which the report words as
        // "missing in" followed by the folders.
        facts.documents.emplace_back("TESTS.DOC", DocumentSurvey{});
        // The other facts are filled in so that the two errors expected below, the folder and the
        // document, are the whole error count.
        facts.viewer.path = "/usr/bin/less";
        facts.printer.path = "/usr/bin/lp";
        facts.term = "xterm";
        facts.term_entry = TerminfoEntry::kUsable;
        facts.codeset = "UTF-8";
        facts.locale = "C.UTF-8";
        const DeploymentReport report = report_deployment(facts);
        const std::string where =
            folders.size() == 1 ? "/srv/course" : "/home/student, /srv/course";
        const std::vector<std::string> expected_start = {
            folders.size() == 1 ? "note: the course is looked for in /srv/course (a folder)"
                                : "note: the course is looked for in /home/student (a folder), "
                                  "then /srv/course (a folder)",
            "error: no course folder: no folder holds any course document",
            "error: TESTS.DOC missing in " + where,
        };
        // Stops the test here if the report is too short, since the loop below indexes it by the
        // expected lines.
        ASSERT_GE(report.lines.size(), expected_start.size());
        for (std::size_t i = 0; i < expected_start.size(); ++i) {
            EXPECT_EQ(report.lines[i], expected_start[i]) << where;
        }
        // Only the first three lines and the last are pinned; what stands between them may change
        // as long as the totals hold.
        EXPECT_EQ(report.lines.back(), "result: not ready (2 errors, 1 warning)") << where;
        EXPECT_EQ(report.status, 1) << where;
    }
}

}  // namespace
}  // namespace cemenu
