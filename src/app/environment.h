// A variable of this process's environment, as the checks and the session
// log read them.
#pragma once

#include <cstdlib>
#include <string>

namespace cemenu {

// Its value; empty when it is not set.
inline std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace cemenu
