// Helpers for the deployment tests: the real scheduler and the real SSH
// server, each started by the test on its own 127.0.0.1 port and folder,
// and ended with it.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

}  // namespace cemenu::deploy
