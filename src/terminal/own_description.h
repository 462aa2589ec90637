// A description of a terminal of cemenu's own: the same terminal as an
// inherited descriptor, opened anew, so that its flags (non-blocking) are
// cemenu's alone and the shell's description stays as it was.
#pragma once

namespace cemenu {

// Opens the terminal on `fd` again with `flags` (O_NOCTTY and O_CLOEXEC
// are added). Returns the new descriptor, or -1 where `fd` is no terminal
// or its device cannot be found or opened.
int open_own_description(int fd, int flags);

// Whether two descriptors are of the same file.
bool same_file(int a, int b);

}  // namespace cemenu
