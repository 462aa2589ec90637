#include "posix/path_search.h"

#include <unistd.h>

#include <cstdlib>

namespace cemenu {

std::string search_path_from_environment() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : kDefaultSearchPath;
}

std::optional<std::string> find_on_path(const std::string& program, const std::string& path) {
    if (program.find('/') != std::string::npos) {
        return access(program.c_str(), X_OK) == 0 ? std::optional(program) : std::nullopt;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return std::nullopt;
        start = end + 1;
    }
}

}  // namespace cemenu
