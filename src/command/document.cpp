#include "command/document.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "model/text.h"

namespace cemenu {
namespace {

using Found = Lookup::Found;

// What stat says of `path`. A name that cannot be looked at because the
// folder is closed to us is taken as a file, so that opening it says why.
Found kind_of(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode) ? Found::kRegular : Found::kNotRegular;
    if (errno == ELOOP) return Found::kNotRegular;
    if (errno == EACCES) return Found::kRegular;
    return Found::kNone;  // no such name, or a link to nothing
}

bool same_folder(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return a == b;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string folder_list(const std::vector<std::string>& folders) {
    std::string out;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (i > 0) out += i + 1 == folders.size() ? " or " : ", ";
        out += folders[i];
    }
    return out;
}

}  // namespace

Lookup find_document(const std::string& folder, std::string_view name) {
    const std::string exact = folder + "/" + std::string(name);
    const Found exact_kind = kind_of(exact);
    if (exact_kind == Found::kRegular) return {Found::kRegular, exact};

    Lookup other;
    if (exact_kind == Found::kNotRegular) other = {Found::kNotRegular, exact};
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return other;
    const std::string wanted = ascii_upper(name);
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string candidate = entry->d_name;
        if (candidate == name || ascii_upper(candidate) != wanted) continue;
        const Found kind = kind_of(folder + "/" + candidate);
        if (kind == Found::kRegular) matches.push_back(candidate);
        if (kind == Found::kNotRegular && other.found == Found::kNone) {
            other = {Found::kNotRegular, folder + "/" + candidate};
        }
    }
    if (matches.empty()) return other;
    return {Found::kRegular, folder + "/" + *std::min_element(matches.begin(), matches.end())};
}

OpenedDocument::~OpenedDocument() {
    if (fd_ >= 0) close(fd_);
}

OpenedDocument open_document(const std::vector<std::string>& folders, const std::string& name) {
    std::vector<std::string> searched;
    std::string not_regular;  // the first folder where the name is something else
    const auto refused = [&](const std::string& folder) {
        return OpenedDocument(-1, folder,
                              "Cannot open " + name + ": not a regular file in " + folder,
                              OpenedDocument::Failure::kNotRegular);
    };
    for (const std::string& folder : folders) {
        if (folder.empty() || std::any_of(searched.begin(), searched.end(),
                                          [&](const auto& f) { return same_folder(f, folder); })) {
            continue;
        }
        searched.push_back(folder);
        const Lookup lookup = find_document(folder, name);
        if (lookup.found == Found::kNotRegular && not_regular.empty()) not_regular = folder;
        if (lookup.found != Found::kRegular) continue;

        // The name may have become a FIFO or a device since the lookup:
        // O_NONBLOCK keeps the open from waiting for a writer, and the
        // opened file is what is checked.
        const int fd = open(lookup.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENXIO) return refused(folder);
            const int error = errno;
            return OpenedDocument(
                -1, folder, "Cannot open " + name + " in " + folder + ": " + std::strerror(error),
                OpenedDocument::Failure::kCannotOpen, error);
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            return refused(folder);
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return OpenedDocument(fd, folder, "");
    }
    if (!not_regular.empty()) return refused(not_regular);
    return OpenedDocument(-1, "",
                          "Cannot open " + name + ": no such file in " + folder_list(searched),
                          OpenedDocument::Failure::kMissing);
}

int read_up_to(int fd, std::size_t limit, std::string& out) {
    // In pieces, into room reserved at once: a small document takes little
    // memory, and a large one is given back whole when it is freed.
    constexpr std::size_t kPiece = 64 * 1024;
    out.clear();
    out.reserve(limit);
    while (out.size() < limit) {
        const std::size_t have = out.size();
        out.resize(have + std::min(kPiece, limit - have));
        const ssize_t n = read(fd, out.data() + have, out.size() - have);
        const int error = errno;
        out.resize(have + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && error == EINTR) continue;
        if (n < 0) return error;
        if (n == 0) break;
    }
    return 0;
}

}  // namespace cemenu
