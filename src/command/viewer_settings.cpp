#include "command/viewer_settings.h"

#include <cstring>

namespace cemenu {
namespace {

// less's prompt takes ? : . % \ as its own: a backslash makes them plain.
std::string prompt_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr("?:.%\\", c) != nullptr) out += '\\';
        out += c;
    }
    return out;
}

// Every variable less reads as a setting starts with LESS: LESS itself
// (-F, -E, -X and -r/-R would quit at once, lose the last page or pass the
// document's escape codes through), LESSOPEN and LESSCLOSE (a command in
// place of the document), LESSCHARSET and LESSCHARDEF, LESSKEY*, LESSEDIT,
// LESSBINFMT, LESS_TERMCAP_* (raw terminal strings), LESS_IS_MORE, ...
bool less_setting(const std::string& entry) {
    return entry.rfind("LESS", 0) == 0;
}

}  // namespace

std::vector<std::string> viewer_arguments(const std::string& document_name, bool clears) {
    // -c paints from the top line down: less would otherwise start where
    // the shell's cursor stood, halfway down an empty screen. The prompt
    // gives the top line's number, and its percentage once the length is
    // known (a pipe's is once its end has been read): "?lt...." shows only
    // what less knows.
    const std::string prompt = prompt_text(document_name + " - ") + "?ltline %lt?pB (%pB\\%). - ." +
                               prompt_text("q returns to the menu");
    std::vector<std::string> arguments{"-Ps" + prompt, "-Pm" + prompt, "-PM" + prompt};
    if (clears) arguments.insert(arguments.begin(), "-c");
    return arguments;
}

std::vector<std::string> viewer_environment(const std::vector<std::string>& environment,
                                            const std::string& less_charset,
                                            const std::string& term) {
    std::vector<std::string> out;
    for (const std::string& entry : environment) {
        const bool replaced = !term.empty() && entry.rfind("TERM=", 0) == 0;
        if (!less_setting(entry) && !replaced) out.push_back(entry);
    }
    if (!term.empty()) out.push_back("TERM=" + term);
    // A key file (~/.lesskey, the system's) can set variables that win over
    // the environment, LESS among them, and less reads it in secure mode
    // too: none is read. A user's own key bindings go with it.
    for (const char* variable : {"LESSKEYIN", "LESSKEY", "LESSKEYIN_SYSTEM", "LESSKEY_SYSTEM"}) {
        out.push_back(std::string(variable) + "=/dev/null");
    }
    out.push_back("LESSSECURE=1");
    out.push_back("LESSHISTFILE=-");
    out.push_back("LESSCHARSET=" + less_charset);
    return out;
}

}  // namespace cemenu
