// cemenu --check FOLDER: the publisher's check of a course folder before
// it is installed, in the form of the deployer's check: each document,
// how cemenu will read it, and what a student's viewer will make of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/check_lines.h"
#include "command/document_audit.h"
#include "command/document_survey.h"

namespace cemenu {

struct CourseFolderFacts {
    std::string folder;
    std::string not_a_folder;  // why it is not one (strerror, or "not a folder"); empty: it is
    struct Document {
        std::string name;
        DocumentSurvey survey;
        std::optional<DocumentAudit> audit;  // when it could be read whole
        std::string read_error;              // why it could not
        bool cut = false;                    // larger than is looked at
    };
    std::vector<Document> documents;  // the nine, in menu order
};

CheckReport report_course_folder(const CourseFolderFacts& facts);

// "NAME is UTF-8 up to line L, column C, where byte 0xHH is not UTF-8": the
// start of both checks' warning about a stray byte.
std::string stray_byte_words(const std::string& name, const TextPlace& stray,
                             std::uint8_t stray_byte);

// Reads each document of `folder` whole (up to a bound); changes nothing.
CourseFolderFacts survey_course_folder(const std::string& folder);

}  // namespace cemenu
