// Finding a program on PATH, as the shell does before it runs one.
#pragma once

#include <optional>
#include <string>

namespace cemenu {

// Where programs are looked for when PATH is not set: the usual places on
// Debian (glibc's execvp would look only in /bin:/usr/bin).
inline constexpr const char* kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

// PATH from the environment, or the default when it is not set.
std::string search_path_from_environment();

struct FoundProgram {
    // The first file of that name that may be run.
    std::optional<std::string> path;
    // When there is none: the first file of that name that may not be run,
    // and why (an errno). Empty when there was nothing of that name at all.
    std::string refused;
    int refused_error = 0;
};

// Looks for `program` on `path` (a colon-separated list) as the shell does:
// what is not there, a folder of that name, or a file without the run bit
// is passed over and the search goes on. Unlike the shell, only absolute
// entries count: an empty or relative one would find programs in the
// folder cemenu was started in. A name with a slash is taken as it stands.
FoundProgram find_on_path(const std::string& program, const std::string& path);

}  // namespace cemenu
