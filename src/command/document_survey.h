// What a deployer needs to know of each course document, found without
// changing anything: whether it is there, whether it can be read, and how
// it is encoded.
#pragma once

#include <string>
#include <vector>

#include "command/document_audit.h"
#include "command/document_decoder.h"

namespace cemenu {

struct DocumentSurvey {
    enum class State { kFound, kMissing, kNotRegular, kUnreadable };
    State state = State::kMissing;
    std::string path;                                      // what was found, if anything
    std::string reason;                                    // for kUnreadable: why (strerror)
    DocumentEncoding encoding = DocumentEncoding::kCp437;  // for kFound
    // For kFound: the first byte that is not UTF-8 after UTF-8 characters,
    // in the part that decides the encoding (see find_stray_byte).
    TextPlace stray;
    std::uint8_t stray_byte = 0;
};

// Looks `name` up as the viewer and printer would (see open_document), opens
// it without waiting and reads as much as decides its encoding.
DocumentSurvey survey_document(const std::vector<std::string>& folders, const std::string& name);

}  // namespace cemenu
