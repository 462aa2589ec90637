// Text from outside (a file's name, an environment variable, another
// program's words) made safe to write to a terminal or a log: a control
// byte would move the cursor, retitle the window or clear the screen.
#pragma once

#include <string>
#include <string_view>

namespace cemenu {

// `text` with every control made visible: C0 controls and DEL in caret
// form (ESC is "^[", DEL "^?"), and every byte that is not part of valid
// UTF-8, and the UTF-8 of a C1 control (U+0080 to U+009F), as \xHH. All
// else, UTF-8 included, stays as it is.
std::string visible(std::string_view text);

}  // namespace cemenu
