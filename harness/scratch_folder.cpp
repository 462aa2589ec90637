/*
 * Makes a uniquely named folder, fills and reads it by plain file names, and deletes it with the
 * object. Failures to make, write, read or copy are thrown; a failed removal is not reported.
 */
#include "harness/scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace cemenu::harness {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder like " + pattern + ": " +
                                 std::strerror(errno));
    }
    path_ = name.data();
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;  // nothing to be done about it at this point
    fs::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(at(name), std::ios::binary);
    out << bytes;
    // Flushing here brings out errors still hidden in the buffer; the stream's destructor would
    // swallow them.
    if (!out.flush()) throw std::runtime_error("cannot write " + at(name));
}

std::string ScratchFolder::read(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + at(name));
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int ScratchFolder::copy_files(const std::string& from, const std::string& suffix) {
    int copied = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        // The size test comes first, as the subtraction below it would wrap around for a name
        // shorter than the suffix.
        if (!entry.is_regular_file() || name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        fs::copy_file(entry.path(), fs::path(path_) / name);  // throws on failure
        ++copied;
    }
    return copied;
}

}  // namespace cemenu::harness
