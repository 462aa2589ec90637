/*
 * Checks the one-line message outcome_words makes from how a print or view command ended. Two
 * helpers build the outcomes: one for a program that could not be started, fed or waited for, the
 * other for a program that ran and left a wait status. A table pairs each outcome with its exact
 * text, and an empty text means there is nothing to report.
 */
#include "command/job_outcome.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

namespace cemenu {
namespace {

// Sets the kind and leaves the wait status at its default; error is an errno value.
JobOutcome outcome(JobOutcome::Kind kind, int error = 0, const std::string& path = "") {
    JobOutcome o;
    o.kind = kind;
    o.error = error;
    o.path = path;
    return o;
}

// Leaves kind at its default, so the wording has to come from the status, the complaint and the
// feed failure.
JobOutcome ended(int status, const std::string& complaint = "", const std::string& feed = "") {
    JobOutcome o;
    o.status = status;
    o.complaint = complaint;
    o.feed_failure = feed;
    return o;
}

TEST(OutcomeWords, EachOutcomeIsOneLineThatSaysWhatFailed) {
    using K = JobOutcome::Kind;
    // A raw wait status holds the exit code in its second byte, so exit 3 is 768; a bare signal
    // number such as SIGKILL means death by that signal.
    constexpr int kExit3 = 3 << 8;
    struct Case {
        JobOutcome outcome;
        const char* words;
    };
    // A complaint counts when the status is a failure: the request id printed with status 0 gives
    // no words. Of a longer complaint the first line with text is quoted, trimmed, so the blank
    // line and "more" disappear.
    const Case cases[] = {
        {ended(0), ""},
        {ended(0, "request id is lp-1 (1 file(s))\n"), ""},
        {ended(kExit3), "Cannot print TESTS.DOC: lp ended with status 3"},
        {ended(kExit3, "\n  lp: Error - no default destination available.\nmore\n"),
         "Cannot print TESTS.DOC: lp ended with status 3 "
         "(lp: Error - no default destination available.)"},
        {ended(SIGKILL), "Cannot print TESTS.DOC: lp ended with signal 9 (Killed)"},
        // A document cut short is the cause, whatever the program did.
        {ended(0, "", "reading it stopped at byte 1048576: Input/output error"),
         "Cannot print TESTS.DOC: reading it stopped at byte 1048576: Input/output error"},
        {ended(SIGTERM, "", "handing it over failed: Broken pipe"),
         "Cannot print TESTS.DOC: handing it over failed: Broken pipe"},
        {outcome(K::kNotFound), "Cannot print TESTS.DOC: lp is not installed (not found on PATH)"},
        {outcome(K::kNotRunnable, EACCES, "/usr/bin/lp"),
         "Cannot start /usr/bin/lp: Permission denied"},
        {outcome(K::kExecRefused, ENOEXEC, "/usr/bin/lp"),
         "Cannot start /usr/bin/lp: Exec format error"},
        {outcome(K::kNoProcess, EAGAIN),
         "Cannot print TESTS.DOC: Resource temporarily unavailable"},
        {outcome(K::kFeederNotStarted, EAGAIN),
         "Cannot print TESTS.DOC: cannot start reading it: Resource temporarily unavailable"},
        {outcome(K::kNotWaitable, ECHILD),
         "Cannot print TESTS.DOC: lp could not be waited for (No child processes)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome_words(c.outcome, "print", "TESTS.DOC", "lp"), c.words) << c.words;
    }
    // Verb, document and program come from the caller.
    EXPECT_EQ(outcome_words(ended(kExit3), "show", "NEWFED.DOC", "less"),
              "Cannot show NEWFED.DOC: less ended with status 3");
}

}  // namespace
}  // namespace cemenu
