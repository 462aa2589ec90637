#include "command/document_decoder.h"

#include <array>
#include <cstdint>

#include "model/cp437.h"

namespace cemenu {
namespace {

constexpr char kCtrlZ = '\x1a';
constexpr char32_t kReplacement = U'\uFFFD';

// Bytes that pass as they are in either encoding: printable ASCII, tab,
// line feed and form feed. Everything else needs a look.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) plain[static_cast<std::size_t>(b)] = true;
    plain['\t'] = plain['\n'] = plain['\f'] = true;
    return plain;
}();

bool plain(char c) {
    return kPlain[static_cast<std::uint8_t>(c)];
}

// U+0080 to U+009F, as UTF-8: C2 80 to C2 9F.
bool c1_control(std::string_view character) {
    return character.size() == 2 && static_cast<std::uint8_t>(character[0]) == 0xC2 &&
           static_cast<std::uint8_t>(character[1]) < 0xA0;
}

// A whole UTF-8 character of a UTF-8 document.
void append_character(std::string_view character, std::string& out) {
    if (c1_control(character)) {
        append_utf8(out, kReplacement);
    } else {
        out.append(character);
    }
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const int length = utf8_char_length(bytes);
        if (length <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(length));
    }
    return true;
}

DocumentEncoding detect_encoding(std::string_view first_part, bool more_follows) {
    const std::size_t end = first_part.find(kCtrlZ);
    if (end != std::string_view::npos) {
        first_part = first_part.substr(0, end);
        more_follows = false;  // the document ends inside the part
    }
    while (!first_part.empty()) {
        const int length = utf8_char_length(first_part);
        if (length < 0) return DocumentEncoding::kCp437;
        if (length == 0) return more_follows ? DocumentEncoding::kUtf8 : DocumentEncoding::kCp437;
        first_part.remove_prefix(static_cast<std::size_t>(length));
    }
    return DocumentEncoding::kUtf8;
}

bool DocumentDecoder::decode(std::string_view piece, std::string& out) {
    if (ended_) return false;
    const std::size_t end = piece.find(kCtrlZ);
    if (end != std::string_view::npos) piece = piece.substr(0, end);

    if (pending_cr_ && !piece.empty()) {
        pending_cr_ = false;
        if (piece[0] != '\n') append_utf8(out, cp437_glyph('\r'));
    }
    if (!partial_.empty() && !piece.empty()) {
        // Complete the cut character with the first bytes of this piece.
        std::string joined = partial_;
        std::size_t taken = 0;
        int length = 0;
        while (length == 0 && taken < piece.size()) {
            joined += piece[taken++];
            length = utf8_char_length(joined);
        }
        if (length == 0) {
            partial_ = joined;  // still cut: a very short piece
            piece = {};
        } else {
            partial_.clear();
            if (length > 0) {
                append_character(joined, out);
                piece.remove_prefix(taken);
            } else {
                // Not a character after all. Its bytes (a lead and
                // continuation bytes, none of which starts a character)
                // are code page 437; the new bytes are decoded afresh.
                for (char c : joined.substr(0, joined.size() - taken)) {
                    append_utf8(out, cp437_glyph(static_cast<std::uint8_t>(c)));
                }
            }
        }
    }
    decode_bytes(piece, out);
    if (end != std::string_view::npos) {
        finish(out);
        ended_ = true;
        return false;
    }
    return true;
}

void DocumentDecoder::finish(std::string& out) {
    if (pending_cr_) append_utf8(out, cp437_glyph('\r'));
    pending_cr_ = false;
    // A character cut by the end of the file is no character: its bytes
    // are code page 437.
    for (char c : partial_) append_utf8(out, cp437_glyph(static_cast<std::uint8_t>(c)));
    partial_.clear();
}

void DocumentDecoder::decode_bytes(std::string_view bytes, std::string& out) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t run = i;
        while (run < bytes.size() && plain(bytes[run])) ++run;
        out.append(bytes.data() + i, run - i);
        i = run;
        if (i == bytes.size()) break;

        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte == '\r') {
            if (i + 1 == bytes.size()) {
                pending_cr_ = true;
            } else if (bytes[i + 1] != '\n') {
                append_utf8(out, cp437_glyph(byte));
            }
            ++i;
            continue;
        }
        if (byte >= 0x80 && encoding_ == DocumentEncoding::kUtf8) {
            const int length = utf8_char_length(bytes.substr(i));
            if (length == 0) {
                partial_.assign(bytes.substr(i));
                return;
            }
            if (length > 1) {
                append_character(bytes.substr(i, static_cast<std::size_t>(length)), out);
                i += static_cast<std::size_t>(length);
                continue;
            }
        }
        append_utf8(out, cp437_glyph(byte));
        ++i;
    }
}

std::string decode_document(std::string_view bytes) {
    DocumentDecoder decoder(detect_encoding(bytes, false));
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    decoder.decode(bytes, text);
    decoder.finish(text);
    return text;
}

}  // namespace cemenu
