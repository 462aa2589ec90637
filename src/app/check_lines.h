// The lines of a check, each with its level first ("ok:", "note:",
// "warning:", "error:") and a last "result:" line, for a person to read and
// a script to grep.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/visible_text.h"

namespace cemenu {

struct CheckReport {
    std::vector<std::string> lines;
    int status = 0;  // 0: no error; 1 otherwise
};

class CheckLines {
public:
    // `text` holds names and words from outside: none of their control
    // bytes reaches the terminal.
    void ok(const std::string& text) { add("ok", text); }
    void note(const std::string& text) { add("note", text); }
    void warning(const std::string& text) {
        add("warning", text);
        ++warnings_;
    }
    void error(const std::string& text) {
        add("error", text);
        ++errors_;
    }

    CheckReport done() {
        const auto count = [](int n, const char* what) {
            return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
        };
        lines_.push_back(std::string("result: ") + (errors_ == 0 ? "ready" : "not ready") + " (" +
                         count(errors_, "error") + ", " + count(warnings_, "warning") + ")");
        return {std::move(lines_), errors_ == 0 ? 0 : 1};
    }

private:
    void add(const char* level, const std::string& text) {
        lines_.push_back(std::string(level) + ": " + visible(text));
    }

    std::vector<std::string> lines_;
    int errors_ = 0;
    int warnings_ = 0;
};

}  // namespace cemenu
