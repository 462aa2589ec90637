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

#include "pty_terminal.h"

namespace cemenu::e2e {

// Keys as an xterm sends them once cemenu has turned on application
// cursor keys.
inline const std::string kUp = "\x1bOA";
inline const std::string kDown = "\x1bOB";
inline const std::string kF1 = "\x1bOP";
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";

inline constexpr int kBlue = 4;  // ANSI

// A copy of the sample course in a folder of its own, and a log prefix for
// the stand-in viewer and print programs.
class CourseFolder {
public:
    CourseFolder() {
        char name[] = "/tmp/cemenu-e2e-XXXXXX";
        path_ = mkdtemp(name);
        const std::string copy = "cp '" CEMENU_COURSE "'/*.DOC '" + path_ + "'";
        if (std::system(copy.c_str()) != 0) ADD_FAILURE() << "cannot copy the sample course";
    }
    ~CourseFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }
    std::string log() const { return path_ + "/standin"; }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ + "/" + name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

private:
    std::string path_;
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

inline bool title_shown(const pty::PtyTerminal& t) {
    return t.text_at(24, 29, 24) == " Press any key to start " && t.cursor_row() == 25;
}

inline bool menu_waiting(const pty::PtyTerminal& t) {
    return t.text_at(20, 20, 37) == " A  B  C  D  E  F  G  H  I  J  Q  -> " && t.cursor_visible() &&
           t.cursor_row() == 20 && t.cursor_col() == 57;
}

inline bool confirming(const pty::PtyTerminal& t, const std::string& letter) {
    return t.text_at(20, 57, 1) == letter &&
           t.text_at(22, 23, 34) == "<Enter> to confirm; <Esc> to redo." && !t.cursor_visible();
}

// Starts cemenu and takes it past the title to the waiting menu.
inline std::unique_ptr<pty::PtyTerminal> start_at_menu(const pty::Options& options) {
    auto t = std::make_unique<pty::PtyTerminal>(options);
    EXPECT_TRUE(t->wait_until([&] { return title_shown(*t); })) << t->screen_text();
    t->send(" ");
    EXPECT_TRUE(t->wait_until([&] { return menu_waiting(*t); })) << t->screen_text();
    return t;
}

inline int exit_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return -1;
}

}  // namespace cemenu::e2e
