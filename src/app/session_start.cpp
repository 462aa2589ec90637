/*
 * Collects who runs the program, on which terminal, in which locale and with which course, for the
 * session log. session_start fills the record, taking two of its fields from terminal_shown and
 * locale_in_force, which build their sentences piece by piece.
 */
#include "app/session_start.h"

#include <pwd.h>
#include <unistd.h>

#include "app/environment.h"
#include "app/locale_facts.h"
#include "model/text.h"
#include "terminal/terminal_quirks.h"

namespace cemenu {

std::string terminal_shown(bool known_to_terminfo, const FarEnd& far_end, const Quirks& quirks) {
    std::string out = known_to_terminfo ? "terminfo entry"
                                        : "not in terminfo: the built-in plain ANSI description";
    // Having a value is what counts, not which one: a reply that denies the feature is still an
    // answer.
    const bool answered = far_end.device_kind.has_value() || far_end.repeats_any_glyph.has_value();
    out += answered ? ", answered" : quirks.ask_terminal ? ", no answer in time" : ", not asked";
    out += quirks.rep ? ", REP drawn" : ", REP not drawn";
    if (tmux_draws(far_end)) {
        out += ", in tmux";
    } else if (screen_draws(far_end)) {
        out += ", in GNU screen";
    } else {
        out += ", no multiplexer known";
    }
    return out;
}

std::string locale_in_force(bool installed) {
    const LocaleFacts locale = locale_facts(installed);
    const std::string source = locale.source();
    // No variable set is tested first, so the "not installed" wording appears only where there is
    // a source to blame.
    std::string out = source.empty() ? locale.locale + " (no locale variable set)"
                      : installed    ? locale.locale + " from " + source
                                     : locale.locale + " (" + source + " is not installed)";
    return out + ", character set " + codeset_name(locale.codeset);
}

SessionLog::Start session_start(const Terminal& terminal, const Course& course,
                                bool locale_installed) {
    SessionLog::Start start;
    const passwd* user = getpwuid(getuid());
    // A uid may have no password entry; its number is logged then.
    start.user = user != nullptr ? user->pw_name : "uid " + std::to_string(getuid());
    const char* tty = ttyname(STDIN_FILENO);
    start.tty = tty != nullptr ? tty : "(unnamed)";
    start.term = environment_value("TERM");
    start.terminal =
        terminal_shown(terminal.known_to_terminfo(), terminal.far_end(), terminal.quirks());
    start.locale = locale_in_force(locale_installed);
    // When no course is found, folders may still list the candidates, so front() alone would name
    // a wrong one.
    start.course = course.found ? course.folders.front() : "none found";
    return start;
}

}  // namespace cemenu
