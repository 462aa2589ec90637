// A folder of its own for a test, removed afterwards.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace cemenu::test {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X in place, so the name must be a writable array, not a
        // literal.
        char name[] = "/tmp/cemenu-test-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    // A copy would hold the same path, and the first of the two destroyed would delete the folder
    // under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string at(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the semicolon, so the bytes are in the file on return.
        std::ofstream(at(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(at(name), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

private:
    std::string path_;
};

}  // namespace cemenu::test
