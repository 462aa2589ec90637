#include "posix/session_log.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/visible_text.h"

namespace cemenu {
namespace {

// Where the C library sends the system log.
constexpr const char* kSystemLog = "/dev/log";

// Until a line has been handed to syslog(3) the C library holds no
// connection; with nothing at /dev/log it would open a socket, fail to
// connect it and drop the line, at every line. A look at the path says as
// much. Once a line was handed over the library may hold a connection that
// works without the path (a logger whose socket file was removed), and
// every line goes to it.
class SystemLogSink {
public:
    void operator()(int priority, const std::string& line) {
        if (!handed_over_) {
            struct stat status {};
            if (stat(kSystemLog, &status) != 0 && errno == ENOENT) return;
            handed_over_ = true;
        }
        syslog(priority, "%s", line.c_str());
    }

private:
    bool handed_over_ = false;
};

}  // namespace

int system_log_error() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kSystemLog);
    int error = 0;
    // As the C library tries it: a datagram socket, else a stream.
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        if (fd < 0) return errno;
        const bool connected =
            connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        error = connected ? 0 : errno;
        close(fd);
        if (connected || error != EPROTOTYPE) break;
    }
    return error;
}

SessionLog::SessionLog() {
    // The pid tells one session's lines from another's.
    openlog("cemenu", LOG_PID, LOG_USER);
    opened_ = true;
    sink_ = SystemLogSink();
}

SessionLog::SessionLog(Sink sink) : sink_(std::move(sink)) {}

SessionLog::~SessionLog() {
    if (opened_) closelog();
}

void SessionLog::write(int priority, const std::string& line) {
    if (sink_) sink_(priority, visible(line));
}

void SessionLog::started(const Start& s) {
    started_ = true;
    write(LOG_INFO, "session start: user " + s.user + ", terminal " + s.tty + ", TERM=" + s.term +
                        " (" + s.terminal + "), locale " + s.locale + ", course " + s.course);
}

void SessionLog::not_opened(const std::string& why) {
    write(LOG_WARNING, "document not opened: " + why);
}

void SessionLog::show_failed(const std::string& why) {
    write(LOG_WARNING, "document not shown: " + why);
}

void SessionLog::print_sent(const std::string& document, const std::string& request_id) {
    write(LOG_INFO,
          "print sent: " + document + ", " +
              (request_id.empty() ? "lp gave no request id" : "request id " + request_id));
}

void SessionLog::print_failed(const std::string& why) {
    write(LOG_WARNING, "print failed: " + why);
}

void SessionLog::setting_ignored(const std::string& why) {
    write(LOG_WARNING, "setting ignored: " + why);
}

void SessionLog::refused(const std::string& why) {
    write(LOG_ERR, (started_ ? "session end: " : "not started: ") + why);
}

void SessionLog::ended(int exit_status) {
    std::string how;
    if (exit_status == 0) {
        how = "quit from the menu";
    } else if (exit_status == 128 + SIGHUP) {
        how = "hang-up (the terminal went away)";
    } else if (exit_status > 128) {
        const int sig = exit_status - 128;
        const char* name = sigabbrev_np(sig);
        how = "signal " +
              std::string(name != nullptr ? std::string("SIG") + name : std::to_string(sig));
    } else {
        how = "exit status " + std::to_string(exit_status);
    }
    write(LOG_INFO, "session end: " + how);
}

void SessionLog::ended_idle(long long seconds) {
    write(LOG_INFO, "session end: no key for " + std::to_string(seconds) + " s (TMOUT)");
}

}  // namespace cemenu
