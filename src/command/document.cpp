#include "command/document.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/cp437.h"
#include "model/text.h"

namespace cemenu {
namespace {

bool regular_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Controls that mean something in a text file; the other low codes are
// pictures on a PC screen and are shown as such.
bool text_control(std::uint8_t byte) {
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

}  // namespace

std::optional<std::string> find_document(const std::string& folder, std::string_view name) {
    const std::string exact = folder + "/" + std::string(name);
    if (regular_file(exact)) return exact;

    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return std::nullopt;
    const std::string wanted = ascii_upper(name);
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string candidate = entry->d_name;
        if (ascii_upper(candidate) == wanted && regular_file(folder + "/" + candidate)) {
            matches.push_back(candidate);
        }
    }
    if (matches.empty()) return std::nullopt;
    std::string first = matches.front();
    for (const std::string& m : matches) first = std::min(first, m);
    return folder + "/" + first;
}

bool valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const int length = utf8_char_length(bytes);
        if (length <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(length));
    }
    return true;
}

std::string decode_document(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() == '\x1a') bytes.remove_suffix(1);
    const bool utf8 = valid_utf8(bytes);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (utf8 || text_control(byte) || (byte >= 0x20 && byte < 0x7F)) {
            text += static_cast<char>(byte);
        } else {
            append_utf8(text, cp437_glyph(byte));
        }
    }
    return text;
}

}  // namespace cemenu
