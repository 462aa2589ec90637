#include "posix/path_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace cemenu {
namespace {

// Whether `candidate` may be run; if it is a file that may not, notes the
// first such one and why.
bool runnable(const std::string& candidate, FoundProgram& found) {
    struct stat info {};
    // Not there, or a folder on PATH we may not look into: nothing to run.
    if (stat(candidate.c_str(), &info) != 0) return false;
    // A folder is not a program; the shell does not count it either.
    if (S_ISDIR(info.st_mode)) return false;
    int error = 0;
    if (!S_ISREG(info.st_mode)) {
        error = EACCES;  // what exec says of a device, pipe or socket
    } else if (access(candidate.c_str(), X_OK) != 0) {
        error = errno;
    }
    if (error == 0) return true;
    if (found.refused.empty()) {
        found.refused = candidate;
        found.refused_error = error;
    }
    return false;
}

}  // namespace

std::string search_path_from_environment() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : kDefaultSearchPath;
}

FoundProgram find_on_path(const std::string& program, const std::string& path) {
    FoundProgram found;
    if (program.find('/') != std::string::npos) {
        if (runnable(program, found)) found.path = program;
        return found;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        const std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
        // An empty or relative entry names a folder by where cemenu stands
        // (the course folder): a program placed there must not run in place
        // of the system's.
        const std::string candidate = dir + "/" + program;
        if (!dir.empty() && dir.front() == '/' && runnable(candidate, found)) {
            found.path = candidate;
            found.refused.clear();
            found.refused_error = 0;
            return found;
        }
        if (end == std::string::npos) return found;
        start = end + 1;
    }
}

}  // namespace cemenu
