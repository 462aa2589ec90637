// A pipe whose ends close themselves, on exec too.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace cemenu {

class Pipe {
public:
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            read_end_ = fds[0];
            write_end_ = fds[1];
        } else {
            error_ = errno;
        }
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // False when the pipe could not be made; error() says why.
    bool ok() const { return error_ == 0; }
    int error() const { return error_; }
    int read_end() const { return read_end_; }
    int write_end() const { return write_end_; }
    void close_read() { close_end(read_end_); }
    void close_write() { close_end(write_end_); }

private:
    static void close_end(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int read_end_ = -1;
    int write_end_ = -1;
    int error_ = 0;
};

}  // namespace cemenu
