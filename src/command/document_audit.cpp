/*
 * Examines a document for what may not show as meant: stray bytes, wide lines, page breaks and
 * characters without an ASCII form. audit_document drops everything from the first Ctrl-Z, judges
 * encoding and stray bytes on the raw bytes, then walks the decoded text once, keeping line and
 * cell counts. The example lists stop at kAuditExamples while the counts go on.
 */
#include "command/document_audit.h"

#include <locale.h>

#include <algorithm>
#include <cwchar>

#include "command/locale_text.h"
#include "model/cp437.h"

namespace cemenu {
namespace {

constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kTabStop = 8;

// Each character's cells, as a UTF-8 terminal shows them.
class Widths {
public:
    // newlocale gives null where C.UTF-8 is missing; of() then measures in the locale in force.
    Widths() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
    ~Widths() {
        if (locale_ != nullptr) freelocale(locale_);
    }
    Widths(const Widths&) = delete;
    Widths& operator=(const Widths&) = delete;
    std::size_t of(char32_t c) const {
        // wcwidth follows the calling thread's locale, so that is swapped for the one call and put
        // back.
        const locale_t before = locale_ != nullptr ? uselocale(locale_) : nullptr;
        const int width = wcwidth(static_cast<wchar_t>(c));
        if (before != nullptr) uselocale(before);
        return width < 0 ? 1 : static_cast<std::size_t>(width);
    }

private:
    locale_t locale_;
};

void note_line(std::vector<std::size_t>& lines, std::size_t& count, std::size_t line) {
    if (lines.size() < kAuditExamples) lines.push_back(line);
    ++count;
}

}  // namespace

TextPlace find_stray_byte(std::string_view bytes, std::uint8_t& byte) {
    TextPlace place{1, 1};
    bool utf8_seen = false;
    while (!bytes.empty()) {
        const int length = utf8_char_length(bytes);
        if (length <= 0) {
            // Without a multibyte character before it, a bad byte does not count as stray in UTF-8
            // text: the place returned is empty and `byte` is left alone.
            if (!utf8_seen) return {};
            byte = static_cast<std::uint8_t>(bytes[0]);
            return place;
        }
        if (length > 1) utf8_seen = true;
        if (bytes[0] == '\n') {
            ++place.line;
            place.column = 1;
        } else if (bytes[0] != '\r') {
            ++place.column;
        }
        bytes.remove_prefix(static_cast<std::size_t>(length));
    }
    return {};
}

DocumentAudit audit_document(std::string_view bytes) {
    DocumentAudit audit;
    if (const std::size_t end = bytes.find(kCtrlZ); end != std::string_view::npos) {
        bytes = bytes.substr(0, end);
    }
    audit.encoding = detect_encoding(bytes, false);
    audit.stray = find_stray_byte(bytes, audit.stray_byte);

    const std::string text = decode_document(bytes);
    const Widths widths;
    LocaleEncoder ascii("ASCII");
    std::vector<char32_t> seen;
    std::size_t line = 1, cells = 0;
    std::size_t last_break_line = 0;  // none yet: lines count from 1
    const auto end_line = [&] {
        if (cells > kDocumentColumns) note_line(audit.wide_lines, audit.wide_count, line);
        audit.widest = std::max(audit.widest, cells);
        cells = 0;
    };
    std::string_view rest = text;
    while (!rest.empty()) {
        // At least one byte is taken, or the loop would not end on a bad one.
        const int length = std::max(1, utf8_char_length(rest));
        const std::string_view character = rest.substr(0, static_cast<std::size_t>(length));
        rest.remove_prefix(character.size());
        const char32_t c = utf8_code_point(character);
        if (c == '\n') {
            end_line();
            ++line;
        } else if (c == '\f') {
            ++audit.page_break_count;
            // A second form feed on the same line adds to the breaks but not to the lines.
            if (line != last_break_line) note_line(audit.page_breaks, audit.page_break_lines, line);
            last_break_line = line;
        } else if (c == '\t') {
            // On to the next multiple of eight: from cell 3 it adds 5, from cell 8 a full 8.
            cells += kTabStop - cells % kTabStop;
        } else {
            cells += widths.of(c);
        }
        if (c < 0x80 || std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
        seen.push_back(c);
        std::string shown;
        ascii.convert(character, shown);
        // Only question marks means no ASCII form; a real one cannot get here, as characters below
        // 0x80 were skipped.
        if (shown.empty() || shown.find_first_not_of('?') != std::string::npos) continue;
        if (audit.unshown.size() < kAuditExamples) audit.unshown.push_back({c, line});
        ++audit.unshown_count;
    }
    // Measures a last line without a line feed; after a final one cells is 0 and nothing changes.
    end_line();
    return audit;
}

}  // namespace cemenu
