// A folder of one's own under /tmp for the life of the object, removed
// with everything in it at the end.
#pragma once

#include <string>

namespace cemenu::harness {

class ScratchFolder {
public:
    // `prefix` names it: /tmp/PREFIX-XXXXXX. Throws if it cannot be made.
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string at(const std::string& name) const { return path_ + "/" + name; }
    // Writes or reads a whole file in the folder; throws if it cannot.
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    // Copies the files of `from` whose names end in `suffix` in; returns
    // how many, or throws if one cannot be copied.
    int copy_files(const std::string& from, const std::string& suffix);

private:
    std::string path_;
};

}  // namespace cemenu::harness
