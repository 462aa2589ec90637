// Helpers for running the real cemenu in a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness/cemenu_screens.h"
#include "harness/pty_terminal.h"
#include "harness/scratch_folder.h"

namespace cemenu::e2e {

using pty::confirming;
using pty::kBlue;
using pty::kDown;
using pty::kEnter;
using pty::kEsc;
using pty::kF1;
using pty::kUp;
using pty::main_screen_back;
using pty::main_screen_whole;
using pty::menu_waiting;
using pty::title_shown;

// A copy of the sample course in a folder of its own, and a log prefix for
// the stand-in viewer and print programs.
class CourseFolder {
public:
    CourseFolder() {
        if (folder_.copy_files(CEMENU_COURSE, ".DOC") == 0) ADD_FAILURE() << "no sample course";
    }
    const std::string& path() const { return folder_.path(); }
    std::string log() const { return path() + "/standin"; }
    std::string read(const std::string& name) const {
        std::ifstream in(path() + "/" + name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

private:
    harness::ScratchFolder folder_{"cemenu-e2e"};
};

inline pty::Options cemenu_options(const std::string& folder = "", bool standins = true) {
    pty::Options o;
    o.argv = {CEMENU_BINARY};
    o.folder = folder;
    if (standins) {
        o.env["PATH"] = std::string(CEMENU_STANDINS) + ":/usr/bin:/bin";
        o.env["CEMENU_STANDIN_LOG"] = folder + "/standin";
    }
    return o;
}

// Starts cemenu and takes it past the title to the waiting menu.
inline std::unique_ptr<pty::PtyTerminal> start_at_menu(const pty::Options& options) {
    auto t = std::make_unique<pty::PtyTerminal>(options);
    EXPECT_TRUE(t->wait_until([&] { return title_shown(*t); })) << t->screen_text();
    t->send(" ");
    EXPECT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
    return t;
}

// cemenu with TERM=`term`, its stderr on the terminal and its exit status
// echoed after it, taken past the title and the main screen to the quit;
// `t` then holds all it wrote, the notices after the screen included.
inline void quit_from_the_menu_with_term(const CourseFolder& course, const std::string& term,
                                         std::unique_ptr<pty::PtyTerminal>& t) {
    pty::Options o = cemenu_options(course.path());
    o.env["TERM"] = term;
    o.argv = {"/bin/sh", "-c", std::string(CEMENU_BINARY) + " 2>&1; echo exit=$?"};
    t = std::make_unique<pty::PtyTerminal>(o);
    ASSERT_TRUE(t->wait_until([&] { return title_shown(*t); })) << t->screen_text();
    t->send(" ");
    ASSERT_TRUE(t->wait_until([&] { return main_screen_whole(*t); })) << t->screen_text();
    t->send("q\r");
    ASSERT_TRUE(t->wait_until([&] { return t->output().find("exit=") != std::string::npos; }));
}

// cemenu with the stand-ins, the stand-in viewer doing as `mode` says.
inline pty::Options with_mode(const CourseFolder& course, const char* mode) {
    pty::Options o = cemenu_options(course.path());
    o.env["CEMENU_STANDIN_MODE"] = mode;
    o.env["CEMENU_FOREGROUND_TAKER"] = CEMENU_FOREGROUND_TAKER;
    return o;
}

// The pid of the stand-in viewer or printer, once it has started.
inline pid_t standin_pid(const CourseFolder& course, pty::PtyTerminal& t) {
    t.wait_until([&] { return !course.read("standin.pid").empty(); });
    return static_cast<pid_t>(std::atoi(course.read("standin.pid").c_str()));
}

// How often the shell of start_under_a_shell has shown its prompt.
inline std::size_t prompts(const pty::PtyTerminal& t, std::size_t since = 0) {
    std::size_t n = 0;
    for (std::size_t at = since; (at = t.output().find("shell$ ", at)) != std::string::npos; ++at) {
        ++n;
    }
    return n;
}

// cemenu started from an interactive shell with job control, at its menu.
inline std::unique_ptr<pty::PtyTerminal> start_under_a_shell(const CourseFolder& course,
                                                             const char* mode = "") {
    pty::Options o = with_mode(course, mode);
    o.argv = {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"};
    o.env["PS1"] = "shell$ ";
    auto t = std::make_unique<pty::PtyTerminal>(o);
    EXPECT_TRUE(t->wait_until([&] { return prompts(*t) == 1; })) << t->screen_text();
    t->send(std::string(CEMENU_BINARY) + "\r");
    EXPECT_TRUE(t->wait_until([&] { return title_shown(*t); })) << t->screen_text();
    t->send(" ");
    EXPECT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
    return t;
}

// A screen as text, a row a line, as a test chooses to read its cells.
using ScreenRows = std::vector<std::string>;

// How many rows differ and the first of them; empty when none does.
inline std::string first_difference(const ScreenRows& seen, const ScreenRows& right) {
    if (seen.size() != right.size()) return "a different number of rows";
    int differing = 0;
    std::string first;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i] == right[i]) continue;
        if (++differing == 1) first = "\nseen  " + seen[i] + "\nright " + right[i];
    }
    return differing == 0 ? "" : std::to_string(differing) + " rows differ; the first:" + first;
}

struct Screens {
    ScreenRows title, main;
};

// The title and main screens of cemenu on `t`, as `rows_of` reads them;
// the terminal is left at the main screen, waiting.
inline Screens title_and_main(pty::PtyTerminal& t, ScreenRows (*rows_of)(const pty::PtyTerminal&)) {
    Screens s;
    EXPECT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
    t.settle(100);
    s.title = rows_of(t);
    t.send(" ");
    EXPECT_TRUE(t.wait_until([&] { return main_screen_whole(t); })) << t.screen_text();
    t.settle(100);
    s.main = rows_of(t);
    return s;
}

inline int exit_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return -1;
}

}  // namespace cemenu::e2e
