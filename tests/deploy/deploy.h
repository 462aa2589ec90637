// Helpers for the deployment tests: the real scheduler and the real SSH
// server, each started by the test on its own 127.0.0.1 port and folder,
// and ended with it.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness/scratch_folder.h"
#include "harness/shell_command.h"

namespace cemenu::deploy {

// A port on 127.0.0.1 that nothing listened on a moment ago.
inline int free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(s);
    return port;
}

// Runs a shell command line of the test's own; its standard output and
// error, and its exit status in `status`.
inline std::string shell(const std::string& command, int* status = nullptr) {
    harness::ShellRun run = harness::run_shell(command + " 2>&1");
    if (status != nullptr) *status = run.status;
    return std::move(run.output);
}

inline bool installed(const char* program) {
    return access(program, X_OK) == 0;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

// Waits for `done` up to `ms`; true if it held.
template <typename Done>
bool eventually(Done done, int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A daemon of the test's own, run in the foreground: told to end, and
// killed if it does not, when the test is over.
class Daemon {
public:
    explicit Daemon(const std::vector<std::string>& argv) {
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Daemon() { stop(); }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    pid_t pid() const { return pid_; }
    bool running() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) != 0) pid_ = -1;
        return pid_ > 0;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (!eventually([&] { return waitpid(pid_, nullptr, WNOHANG) != 0; }, 5000)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// A receiver of the system log where the C library sends it, /dev/log, for
// the programs started behind prefix(): they run in a mount namespace of
// their own, whose /dev is a copy of this one's with /dev/log bound to the
// receiver's socket. Nothing outside that namespace sees it, so tests run
// at the same time keep their logs apart.
class LogReceiver {
public:
    // Where the logger is during a session: at /dev/log throughout, coming
    // there only when change_logger() is called, or there until then.
    enum class Logger { kThere, kComesLater, kPathGoesLater };

    LogReceiver() {
        socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = dir_.at("log.sock");
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        write_file(dir_.at("in_namespace.sh"),
                   "#!/bin/sh\n"
                   "set -e\n"
                   "dir=$1; logger=$2; shift 2\n"
                   "old=$(mktemp -d \"$dir/dev.XXXXXX\")\n"
                   "mount --rbind /dev \"$old\"\n"
                   "mount -t tmpfs -o mode=755 cemenu-dev /dev\n"
                   "for entry in \"$old\"/* \"$old\"/.[!.]*; do\n"
                   "    [ -e \"$entry\" ] || [ -L \"$entry\" ] || continue\n"
                   "    name=/dev/${entry##*/}\n"
                   "    [ \"$name\" = /dev/ptmx ] && continue\n"
                   "    if [ -L \"$entry\" ]; then cp -P \"$entry\" \"$name\"\n"
                   "    elif [ -d \"$entry\" ]; then mkdir \"$name\"; mount --rbind \"$entry\" "
                   "\"$name\"\n"
                   "    else touch \"$name\"; mount --bind \"$entry\" \"$name\"; fi\n"
                   "done\n"
                   // New terminals come from the devpts mounted at /dev/pts.
                   "ln -s pts/ptmx /dev/ptmx\n"
                   "bind_log() { touch /dev/log; mount --bind \"$dir/log.sock\" /dev/log; }\n"
                   "[ \"$logger\" = later ] || bind_log\n"
                   // The change waits for the test's word, away from the
                   // program's terminal and not its child.
                   "if [ \"$logger\" != there ]; then\n"
                   "    ( (\n"
                   "        n=0\n"
                   "        while [ ! -e \"$dir/change\" ] && [ $n -lt 600 ]; do\n"
                   "            sleep 0.05; n=$((n + 1))\n"
                   "        done\n"
                   "        if [ \"$logger\" = later ]; then bind_log\n"
                   "        else umount /dev/log; rm /dev/log; fi\n"
                   "        touch \"$dir/changed\"\n"
                   "    ) </dev/null >/dev/null 2>&1 & )\n"
                   "fi\n"
                   "exec \"$@\"\n",
                   0755);
        chmod(dir_.path().c_str(), 0755);
        chmod(path.c_str(), 0666);
        int status = -1;
        const std::string tried = shell("/usr/bin/unshare --mount --propagation private /bin/sh " +
                                            dir_.at("in_namespace.sh") + " " + dir_.path() +
                                            " there /usr/bin/logger -t cemenu-probe probe",
                                        &status);
        usable_ =
            status == 0 &&
            eventually([&] { return received_text().find("cemenu-probe") != std::string::npos; },
                       5000);
        if (!usable_) why_ = "no mount namespace here: " + tried;
    }
    ~LogReceiver() {
        if (socket_ >= 0) close(socket_);
    }
    LogReceiver(const LogReceiver&) = delete;
    LogReceiver& operator=(const LogReceiver&) = delete;

    bool usable() const { return usable_; }
    const std::string& why_not() const { return why_; }
    // What goes before a program's argv.
    std::vector<std::string> prefix(Logger logger = Logger::kThere) const {
        const char* mode = logger == Logger::kThere        ? "there"
                           : logger == Logger::kComesLater ? "later"
                                                           : "goes";
        return {"/usr/bin/unshare", "--mount", "--propagation",
                "private",          "/bin/sh", dir_.at("in_namespace.sh"),
                dir_.path(),        mode};
    }
    // The logger comes to /dev/log, or its path goes, as prefix() was
    // told; true once it has.
    bool change_logger() {
        write_file(dir_.at("change"), "");
        const bool changed =
            eventually([&] { return access(dir_.at("changed").c_str(), F_OK) == 0; }, 10000);
        // The next program's change waits for a word of its own.
        unlink(dir_.at("change").c_str());
        unlink(dir_.at("changed").c_str());
        return changed;
    }
    // The messages of ident cemenu so far, each without its priority, time
    // and "cemenu[PID]: ".
    std::vector<std::string> cemenu_lines() {
        received_text();
        std::vector<std::string> out;
        for (const std::string& message : messages_) {
            const std::size_t at = message.find(" cemenu[");
            const std::size_t text = message.find("]: ", at);
            if (at != std::string::npos && text != std::string::npos)
                out.push_back(message.substr(text + 3));
        }
        return out;
    }
    // Drops what was received so far.
    void forget() {
        received_text();
        messages_.clear();
    }
    // Waits for a line of cemenu's that starts with `start`; the line, or
    // empty.
    std::string wait_for(const std::string& start, int ms = 20000) {
        std::string found;
        eventually(
            [&] {
                for (const std::string& line : cemenu_lines()) {
                    if (line.rfind(start, 0) == 0) found = line;
                }
                return !found.empty();
            },
            ms);
        return found;
    }

private:
    std::string received_text() {
        char buffer[8192];
        ssize_t n;
        while ((n = recv(socket_, buffer, sizeof buffer, 0)) > 0) {
            messages_.emplace_back(buffer, static_cast<std::size_t>(n));
        }
        std::string all;
        for (const std::string& message : messages_) all += message + "\n";
        return all;
    }

    harness::ScratchFolder dir_{"cemenu-log"};
    int socket_ = -1;
    bool usable_ = false;
    std::string why_;
    std::vector<std::string> messages_;
};

}  // namespace cemenu::deploy
