// Finding and opening a course document, as DOS did for a plain name, in
// the folders given in turn (the course's: see choose_course).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cemenu {

struct Lookup {
    enum class Found { kRegular, kNotRegular, kNone };
    Found found = Found::kNone;
    std::string path;
};

// The file in `folder` that DOS would have opened for `name`: the exact
// name first, else one whose name matches it ignoring case (the first in
// byte order when several do). Only regular files count; a folder, FIFO,
// socket or link loop by that name is reported as kNotRegular. Nothing is
// opened, so a FIFO cannot make the lookup wait.
Lookup find_document(const std::string& folder, std::string_view name);

// A document opened for reading, or the line that says why it could not be.
class OpenedDocument {
public:
    enum class Failure { kNone, kMissing, kNotRegular, kCannotOpen };
    OpenedDocument(int fd, std::string folder, std::string error, Failure failure = Failure::kNone,
                   int error_number = 0)
        : fd_(fd),
          folder_(std::move(folder)),
          error_(std::move(error)),
          failure_(failure),
          error_number_(error_number) {}
    ~OpenedDocument();
    OpenedDocument(const OpenedDocument&) = delete;
    OpenedDocument& operator=(const OpenedDocument&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }                         // close-on-exec
    const std::string& folder() const { return folder_; }  // where it was found
    const std::string& error() const { return error_; }    // "Cannot open NAME: ..."
    Failure failure() const { return failure_; }
    int error_number() const { return error_number_; }  // the errno of kCannotOpen

private:
    int fd_;
    std::string folder_;
    std::string error_;
    Failure failure_;
    int error_number_;
};

// Looks `name` up in each of `folders` in turn (the same folder twice is
// looked at once) and opens the first regular file found. The open does
// not wait, whatever the name has become since the lookup, and the opened
// file itself must be a regular file.
OpenedDocument open_document(const std::vector<std::string>& folders, const std::string& name);

// Reads the file from where it stands, up to `limit` bytes or its end, into
// `out`. Returns 0, or the errno of a failed read.
int read_up_to(int fd, std::size_t limit, std::string& out);

}  // namespace cemenu
