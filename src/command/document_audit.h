// What a publisher needs to know of a document before the course is
// installed: how cemenu will read it, and what a student's viewer will do
// with its lines, page breaks and characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "command/document_decoder.h"

namespace cemenu {

// A place in a document: its line and the character in that line, from 1.
struct TextPlace {
    std::size_t line = 0;  // 0: nowhere
    std::size_t column = 0;
};

struct DocumentAudit {
    DocumentEncoding encoding = DocumentEncoding::kCp437;  // as cemenu reads it
    // The first byte that is not UTF-8, where UTF-8 characters beyond
    // ASCII come before it: a UTF-8 document with a stray byte.
    TextPlace stray;
    std::uint8_t stray_byte = 0;
    // Lines wider than kDocumentColumns cells, by number: the first few,
    // and how many there are.
    std::vector<std::size_t> wide_lines;
    std::size_t wide_count = 0;
    std::size_t widest = 0;
    // Form feeds: how many, and the lines that hold them (each once): the
    // first few, and how many.
    std::size_t page_break_count = 0;
    std::vector<std::size_t> page_breaks;
    std::size_t page_break_lines = 0;
    // Characters a locale without UTF-8 (plain ASCII) shows as '?': each
    // once, the first few with the line where it first comes.
    struct Unshown {
        char32_t character;
        std::size_t line;
    };
    std::vector<Unshown> unshown;
    std::size_t unshown_count = 0;
};

// The width a document's lines are written for: the screen's.
inline constexpr std::size_t kDocumentColumns = 80;
// How many of each are named.
inline constexpr std::size_t kAuditExamples = 5;

// The first byte of `bytes` that is not UTF-8 (`byte` is set to it), where
// UTF-8 characters beyond ASCII come before it: one stray byte in a UTF-8
// document. Nowhere (line 0) otherwise.
TextPlace find_stray_byte(std::string_view bytes, std::uint8_t& byte);

// Looks at a whole document (up to its Ctrl-Z) as cemenu would read it.
DocumentAudit audit_document(std::string_view bytes);

}  // namespace cemenu
