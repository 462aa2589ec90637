/*
 * Checks how a document's name is turned into an open file: first the search of one folder, then
 * the walk through several folders with its failure lines, then the open itself against a file
 * without permissions and a name that keeps changing. Each test builds its own scratch folders out
 * of regular files, directories, FIFOs, sockets and links, and compares the path, text or error
 * that comes back. The names differ only in case in places, so the scratch folders must lie on a
 * file system that tells case apart. The last test forks two processes that race on one name and
 * reports through an exit status.
 */
#include "command/document.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/scratch_folder.h"
#include "harness/unprivileged.h"

namespace cemenu {
namespace {

using harness::ScratchFolder;
using Found = Lookup::Found;

// bind is what creates the socket's entry in the folder, and the entry stays after the descriptor
// is closed, so nothing has to listen on it.
void make_socket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte is left over, and the address was zeroed, so the path ends in a null.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);
}

// Reads through the descriptor already opened, not by name, so it shows which file was really
// chosen. The limit of 1000 is far above the few bytes these tests write.
std::string contents(const OpenedDocument& document) {
    std::string text;
    EXPECT_EQ(read_up_to(document.fd(), 1000, text), 0);
    return text;
}

TEST(FindDocument, ExactNameFirstThenIgnoringCaseFirstInByteOrder) {
    ScratchFolder dir{"cemenu-test"};
    dir.write("sched_a.doc", "lower");
    dir.write("Sched_A.doc", "mixed");
    dir.write("TESTS.DOC", "exact");
    dir.write("tests.doc", "other");
    mkdir(dir.at("NEWFED.DOC").c_str(), 0755);
    mkfifo(dir.at("newstate.doc").c_str(), 0644);  // found by its name in another case

    EXPECT_EQ(find_document(dir.path(), "TESTS.DOC").path, dir.at("TESTS.DOC"));
    EXPECT_EQ(find_document(dir.path(), "tests.doc").path, dir.at("tests.doc"));
    // No entry has exactly this name, and two match without case. S (0x53) sorts before s (0x73),
    // so Sched_A.doc wins over sched_a.doc.
    EXPECT_EQ(find_document(dir.path(), "SCHED_A.DOC").path, dir.at("Sched_A.doc"));
    EXPECT_EQ(find_document(dir.path(), "SCHED_A.DOC").found, Found::kRegular);
    EXPECT_EQ(find_document(dir.path(), "SCHED_B.DOC").found, Found::kNone);
    EXPECT_EQ(find_document(dir.path(), "NEWFED.DOC").found, Found::kNotRegular);
    EXPECT_EQ(find_document(dir.path(), "NEWSTATE.DOC").found, Found::kNotRegular);
    // A folder that does not exist counts as one without the document, not as an error of its own.
    EXPECT_EQ(find_document(dir.at("missing"), "TESTS.DOC").found, Found::kNone);
}

// Each folder in turn; what is not a regular file is named as such, not as
// missing.
TEST(OpenDocument, LooksInEachFolderAndSaysWhatItFound) {
    // The first folder goes before a better match: "tests.doc" here is opened although the second
    // folder has TESTS.DOC exactly. A directory here does not end the search, so NEWFED.DOC is
    // opened from the second folder.
    ScratchFolder here{"cemenu-test"}, course{"cemenu-course"};
    course.write("INSTRUCT.DOC", "installed");
    course.write("TESTS.DOC", "installed");
    here.write("tests.doc", "here");
    mkdir(here.at("NEWFED.DOC").c_str(), 0755);
    course.write("NEWFED.DOC", "installed");
    mkdir(here.at("SCHED_A.DOC").c_str(), 0755);
    mkfifo(here.at("SCHED_B.DOC").c_str(), 0644);
    make_socket(here.at("SCHED_C.DOC"));
    symlink("SCHED_D.DOC", here.at("SCHED_D.DOC").c_str());  // a link to itself
    symlink("nowhere", here.at("4562.DOC").c_str());         // a link to nothing

    const std::vector<std::string> both{here.path(), course.path()};
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::string text;   // what was opened, if it was
        std::string error;  // else the failure line
    };
    // The link to itself is reported as not regular, the link to nothing as no such file. In the
    // last two cases an empty folder name is left out of the message, and the same folder spelled
    // with "/." is named once.
    const Case cases[] = {
        {"TESTS.DOC", both, "here", ""},
        {"INSTRUCT.DOC", both, "installed", ""},
        {"NEWFED.DOC", both, "installed", ""},
        {"SCHED_A.DOC", both, "", "Cannot open SCHED_A.DOC: not a regular file in " + here.path()},
        {"SCHED_B.DOC", both, "", "Cannot open SCHED_B.DOC: not a regular file in " + here.path()},
        {"SCHED_C.DOC", both, "", "Cannot open SCHED_C.DOC: not a regular file in " + here.path()},
        {"SCHED_D.DOC", both, "", "Cannot open SCHED_D.DOC: not a regular file in " + here.path()},
        {"4562.DOC", both, "",
         "Cannot open 4562.DOC: no such file in " + here.path() + " or " + course.path()},
        {"NEWSTATE.DOC", both, "",
         "Cannot open NEWSTATE.DOC: no such file in " + here.path() + " or " + course.path()},
        {"NEWSTATE.DOC",
         {here.path(), ""},
         "",
         "Cannot open NEWSTATE.DOC: no such file in " + here.path()},
        {"NEWSTATE.DOC",
         {here.path(), here.path() + "/."},
         "",
         "Cannot open NEWSTATE.DOC: no such file in " + here.path()},
    };
    for (const Case& k : cases) {
        const OpenedDocument document = open_document(k.folders, k.name);
        EXPECT_EQ(document.error(), k.error) << k.name;
        EXPECT_EQ(document.ok(), k.error.empty()) << k.name;
        if (document.ok()) {
            EXPECT_EQ(contents(document), k.text) << k.name;
        }
    }
}

// Root opens every file: the open is made as an unprivileged user.
TEST(OpenDocument, AFileThatCannotBeOpenedSaysWhy) {
    ScratchFolder here{"cemenu-test"};
    // The other user must be able to pass through the folder, so that the refusal comes from the
    // file's own mode of 0.
    chmod(here.path().c_str(), 0755);
    here.write("TESTS.DOC", "secret");
    chmod(here.at("TESTS.DOC").c_str(), 0);
    EXPECT_EQ(
        harness::as_unprivileged([&] { return open_document({here.path()}, "TESTS.DOC").error(); }),
        "Cannot open TESTS.DOC in " + here.path() + ": Permission denied");
}

// The name is swapped between a document and a FIFO as fast as can be,
// while it is looked up and opened again and again: no open may wait for a
// writer, and what is opened is a regular file or refused as none.
TEST(OpenDocument, ANameSwappedForAFifoNeverMakesTheOpenWait) {
    ScratchFolder here{"cemenu-test"};
    here.write("regular", "text");
    mkfifo(here.at("fifo").c_str(), 0644);
    // A file of its own, not a link to "regular": rename does nothing when both names are the same
    // file, so "swap" would stay behind and block the next link.
    here.write("TESTS.DOC", "text");

    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        for (;;) {
            for (const char* source : {"regular", "fifo"}) {
                // rename replaces the name in one step, so TESTS.DOC is never absent. That is why
                // the opener treats a "no such file" answer as a failure.
                link(here.at(source).c_str(), here.at("swap").c_str());
                rename(here.at("swap").c_str(), here.at("TESTS.DOC").c_str());
            }
        }
    }
    // A process of its own, because the alarm's signal kills whoever set it; the test itself lives
    // on to report.
    const pid_t opener = fork();
    ASSERT_GE(opener, 0);
    if (opener == 0) {
        alarm(20);  // a blocked open ends the test as a failure, not a hang
        int opened = 0, refused = 0;
        for (int i = 0; i < 20000; ++i) {
            const OpenedDocument document = open_document({here.path()}, "TESTS.DOC");
            if (document.ok()) {
                struct stat info {};
                // Asks about the descriptor, since the name may already stand for the other file.
                fstat(document.fd(), &info);
                if (!S_ISREG(info.st_mode)) _exit(3);
                ++opened;
            } else if (document.error() ==
                       "Cannot open TESTS.DOC: not a regular file in " + here.path()) {
                ++refused;
            } else {
                _exit(4);
            }
        }
        // Both outcomes must have occurred in the 20000 tries, or the swapping was never met. The
        // codes tell the failures apart: 3 for an open file that is not regular, 4 for another
        // error, 5 for an outcome not seen.
        _exit(opened > 0 && refused > 0 ? 0 : 5);
    }
    int status = 0;
    waitpid(opener, &status, 0);
    // The swapper loops without end, so it is stopped only after the opener has finished, then
    // collected.
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    // Checked first, because an exit status means something only for a process that was not killed
    // by a signal.
    ASSERT_FALSE(WIFSIGNALED(status)) << "an open waited on the FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace cemenu
