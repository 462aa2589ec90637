// A "file" that gives some text and then fails with EIO: this process's
// own memory, read from an area whose next page is not mapped.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace cemenu {

class FailingFile {
public:
    // `text`, then dots up to `readable` bytes rounded up to whole pages
    // (one page at least), then the failure.
    explicit FailingFile(const std::string& text, std::size_t readable = 1) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        size_ = (std::max(readable, text.size()) + page - 1) / page * page;
        void* area =
            mmap(nullptr, size_ + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        area_ = static_cast<char*>(area);
        std::memset(area_, '.', size_);
        text.copy(area_, size_);
        munmap(area_ + size_, page);
        fd_ = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        lseek(fd_, static_cast<off_t>(reinterpret_cast<std::uintptr_t>(area_)), SEEK_SET);
    }
    ~FailingFile() {
        close(fd_);
        munmap(area_, size_);
    }
    FailingFile(const FailingFile&) = delete;
    FailingFile& operator=(const FailingFile&) = delete;
    int fd() const { return fd_; }
    // How much can be read before the failure.
    std::size_t readable() const { return size_; }

private:
    std::size_t size_;
    char* area_;
    int fd_;
};

}  // namespace cemenu
