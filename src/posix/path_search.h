// Finding a program on PATH, as the shell does before it runs one.
#pragma once

#include <optional>
#include <string>

namespace cemenu {

// What the C library's exec*p falls back on when PATH is not set.
inline constexpr const char* kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

// PATH from the environment, or the default when it is not set.
std::string search_path_from_environment();

// The full path of `program` on `path` (a colon-separated list; an empty
// entry is the current folder), if it is there and may be run. A name
// with a slash is taken as it stands.
std::optional<std::string> find_on_path(const std::string& program, const std::string& path);

}  // namespace cemenu
