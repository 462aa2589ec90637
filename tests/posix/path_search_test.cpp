/*
 * Builds folders holding different kinds of entry named "less" and checks which one find_on_path
 * picks. The tests lay the folders out with make_path, search, and turn the result into a short
 * text with describe, so one string comparison covers both the path found and the reason for a
 * refusal. The folders lie directly under root_, which describe strips from the paths it prints.
 */
#include "posix/path_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "harness/scratch_folder.h"
#include "posix/in_child.h"

namespace cemenu {
namespace {

// What a folder on PATH holds under the name "less".
enum class Entry { kAbsent, kFolder, kFile, kProgram, kFifo };

class PathSearchTest : public ::testing::Test {
protected:
    // Each case starts from an empty folder.
    void empty_root() {
        // root_ itself has to stay, because make_path creates only the folders directly below it.
        for (const auto& entry : std::filesystem::directory_iterator(root_))
            std::filesystem::remove_all(entry.path());
    }

    // Folders d1, d2, ... holding `entries`; returns them as PATH.
    std::string make_path(const std::vector<Entry>& entries) {
        std::string path;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string dir = root_ + "/d" + std::to_string(i + 1);
            mkdir(dir.c_str(), 0755);
            const std::string less = dir + "/less";
            switch (entries[i]) {
                case Entry::kAbsent:
                    break;
                case Entry::kFolder:
                    mkdir(less.c_str(), 0755);
                    break;
                case Entry::kFile:
                    // The temporary stream closes at the end of this statement, so the text is in
                    // the file before its mode is set.
                    std::ofstream(less) << "#!/bin/sh\n";
                    chmod(less.c_str(), 0644);
                    break;
                case Entry::kProgram:
                    std::ofstream(less) << "#!/bin/sh\n";
                    chmod(less.c_str(), 0755);
                    break;
                case Entry::kFifo:
                    // The mode is the same as a program's, so only the type of the entry sets the
                    // fifo apart.
                    mkfifo(less.c_str(), 0755);
                    break;
            }
            path += (i == 0 ? "" : ":") + dir;
        }
        return path;
    }
    // The result with the root left out: "found d2/less", "refused d1/less:
    // Permission denied", "nothing".
    std::string describe(const FoundProgram& found) const {
        // With a root of "/t/r", "/t/r/d2/less" becomes "d2/less"; a path that does not begin with
        // the root is left whole.
        auto local = [&](const std::string& p) {
            return p.rfind(root_ + "/", 0) == 0 ? p.substr(root_.size() + 1) : p;
        };
        if (found.path) return "found " + local(*found.path);
        if (!found.refused.empty()) {
            return "refused " + local(found.refused) + ": " + std::strerror(found.refused_error);
        }
        return "nothing";
    }

    harness::ScratchFolder scratch_{"cemenu-path"};

    // Members are initialised in the order they are declared, so scratch_ must stay above root_,
    // which takes its path.
    const std::string root_ = scratch_.path();
};

TEST_F(PathSearchTest, WhatCannotBeRunIsPassedOverAsTheShellDoes) {
    using E = Entry;
    struct Case {
        std::vector<Entry> entries;
        const char* expected;
    };
    // A program wins over whatever was refused before it: with absent, fifo, folder, file and
    // program, the answer is d5. Without a program, a folder does not count as refused but a file
    // or fifo does, so folder, file, fifo reports d2 and not d1 or d3.
    const Case cases[] = {
        {{E::kProgram}, "found d1/less"},
        {{E::kFolder, E::kProgram}, "found d2/less"},
        {{E::kFile, E::kProgram}, "found d2/less"},
        {{E::kAbsent, E::kFifo, E::kFolder, E::kFile, E::kProgram}, "found d5/less"},
        {{E::kProgram, E::kProgram}, "found d1/less"},
        // Nothing that can be run: the first file that cannot, and why.
        {{E::kFile}, "refused d1/less: Permission denied"},
        {{E::kFolder, E::kFile, E::kFifo}, "refused d2/less: Permission denied"},
        {{E::kFifo, E::kFile}, "refused d1/less: Permission denied"},
        // Nothing of that name that could be a program.
        {{E::kFolder}, "nothing"},
        {{E::kAbsent, E::kAbsent}, "nothing"},
    };
    for (const Case& c : cases) {
        // make_path does not remove old entries: a program left in d1 by one case would be found
        // by a later case that wants d1 to hold nothing.
        empty_root();
        // The last entry names a folder that is not created, so each case also checks that a
        // missing folder neither stops the search nor replaces an earlier refusal.
        const std::string path = make_path(c.entries) + ":" + root_ + "/missing";
        EXPECT_EQ(describe(find_on_path("less", path)), c.expected) << path;
    }
}

TEST_F(PathSearchTest, ANameWithASlashIsTakenAsItStands) {
    make_path({Entry::kProgram, Entry::kFile, Entry::kFolder});
    EXPECT_EQ(describe(find_on_path(root_ + "/d1/less", "/nowhere")), "found d1/less");
    // d1 on PATH holds a program called "less", yet the refusal stands: a name with a slash does
    // not fall back to the search.
    EXPECT_EQ(describe(find_on_path(root_ + "/d2/less", root_ + "/d1")),
              "refused d2/less: Permission denied");
    EXPECT_EQ(describe(find_on_path(root_ + "/d3/less", root_ + "/d1")), "nothing");
}

TEST_F(PathSearchTest, OnlyAbsoluteEntriesAreSearched) {
    // A program in the folder cemenu stands in (the course folder) is never
    // run through an empty or relative entry.
    make_path({Entry::kProgram});
    const std::string dir = root_ + "/d1";
    // The working directory belongs to the whole process, so it is changed in a child and the
    // other tests keep theirs.
    const std::string report = testing::in_child([&] {
        if (chdir(root_.c_str()) != 0) return std::string("[no chdir]");
        // The first two searches cover an empty entry between others and an empty PATH. In the
        // third, d1 can be reached from the working directory but is named only relatively, so
        // nothing is found. The fourth puts an absolute entry after a relative one, which must be
        // skipped without ending the search.
        return describe(find_on_path("less", "/nowhere::/nowhere2")) + "; " +
               describe(find_on_path("less", "")) + "; " +
               describe(find_on_path("less", "d1:./d1:.")) + "; " +
               describe(find_on_path("less", "d1:" + dir));
    });
    EXPECT_EQ(report, "nothing; nothing; nothing; found d1/less");
}

}  // namespace
}  // namespace cemenu
