#pragma once

#include <string_view>

namespace cemenu {

// Writes all of `bytes` to the terminal, in one write when it takes them.
// False when the terminal is gone.
bool write_all(int fd, std::string_view bytes);

}  // namespace cemenu
