// Course documents as DOS stored them: code page 437 text with CR LF line
// ends and perhaps a Ctrl-Z end-of-file mark.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cemenu {

// The file in `folder` that DOS would have opened for `name`: the exact
// name first, else one whose name matches it ignoring case (the first in
// byte order when several do). Only regular files count.
std::optional<std::string> find_document(const std::string& folder, std::string_view name);

// The text of a document for a UTF-8 viewer or printer: a final Ctrl-Z is
// dropped, CR LF becomes LF, and the rest passes as it is when it is valid
// UTF-8, else it is read as code page 437.
std::string decode_document(std::string_view bytes);

bool valid_utf8(std::string_view bytes);

}  // namespace cemenu
