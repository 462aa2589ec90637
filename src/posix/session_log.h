// What a deployer reads of each session in the system log (syslog, ident
// cemenu): one line at the start, one for each event a student alone would
// otherwise see, one at the end. Never a document's text; every text from
// outside with its control bytes made visible.
#pragma once

#include <functional>
#include <string>

namespace cemenu {

// Whether the C library's syslog reaches a system logger (at /dev/log): 0,
// or the errno of the failed connect.
int system_log_error();

class SessionLog {
public:
    // Where the lines go: syslog(3) unless a test gives its own.
    using Sink = std::function<void(int priority, const std::string& line)>;
    SessionLog();
    explicit SessionLog(Sink sink);
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    struct Start {
        std::string user, tty, term;
        std::string terminal;  // what it showed: "terminfo entry, answered, REP drawn, ..."
        std::string locale;    // "C.UTF-8 from LANG=C.UTF-8, character set UTF-8"
        std::string course;    // the folder
    };
    void started(const Start& start);
    bool has_started() const { return started_; }
    // `why` is the line the student was shown.
    void not_opened(const std::string& why);
    void show_failed(const std::string& why);
    void print_sent(const std::string& document, const std::string& request_id);
    void print_failed(const std::string& why);
    // A setting from the environment that cannot be used; `why` says which
    // and what follows.
    void setting_ignored(const std::string& why);
    // The terminal could not be used, or the session could not go on;
    // `why` is what the student was told.
    void refused(const std::string& why);
    // How the session ended, from the exit status: 0 the quit entry,
    // 128 + a signal's number that signal (SIGHUP: a hang-up).
    void ended(int exit_status);
    // Nobody used the session for `seconds` (TMOUT): it ended as on a
    // hang-up.
    void ended_idle(long long seconds);

private:
    void write(int priority, const std::string& line);

    Sink sink_;
    bool opened_ = false;
    bool started_ = false;
};

}  // namespace cemenu
