/*
 * Opens a course document and reads only the sample that decides its encoding. A failure to open
 * or read returns at once with its state, plus the system's reason when it is unreadable.
 * Otherwise the sample yields the encoding, and one judged code page 437 is searched for a stray
 * byte.
 */
#include "command/document_survey.h"

#include <cstring>

#include "command/document.h"

namespace cemenu {

DocumentSurvey survey_document(const std::vector<std::string>& folders, const std::string& name) {
    using Failure = OpenedDocument::Failure;
    using State = DocumentSurvey::State;
    DocumentSurvey survey;
    const OpenedDocument document = open_document(folders, name);
    // Set before the switch, so a document that is found but cannot be opened still has its path.
    for (const std::string& folder : folders) {
        const Lookup lookup = find_document(folder, name);
        if (lookup.found == Lookup::Found::kNone) continue;
        survey.path = lookup.path;
        break;
    }
    switch (document.failure()) {
        case Failure::kMissing:
            survey.state = State::kMissing;
            return survey;
        case Failure::kNotRegular:
            survey.state = State::kNotRegular;
            return survey;
        case Failure::kCannotOpen:
            survey.state = State::kUnreadable;
            survey.reason = std::strerror(document.error_number());
            return survey;
        case Failure::kNone:
            break;
    }
    std::string first_part;
    if (const int error = read_up_to(document.fd(), kEncodingSample, first_part); error != 0) {
        survey.state = State::kUnreadable;
        survey.reason = std::strerror(error);
        return survey;
    }
    survey.state = State::kFound;
    // A full sample counts as cut short, so a character split at its end does not rule out UTF-8.
    survey.encoding = detect_encoding(first_part, first_part.size() == kEncodingSample);
    if (survey.encoding == DocumentEncoding::kCp437) {
        std::string_view decided = first_part;
        // With no Ctrl-Z, find gives npos and the whole sample is kept.
        decided = decided.substr(0, decided.find('\x1a'));  // the document ends at its Ctrl-Z
        survey.stray = find_stray_byte(decided, survey.stray_byte);
    }
    return survey;
}

}  // namespace cemenu
