// Course documents as DOS stored them, decoded as they stream: code page
// 437 text (or UTF-8) with CR LF line ends, ended by the first Ctrl-Z.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cemenu {

enum class DocumentEncoding { kUtf8, kCp437 };

// How much of a document decides its encoding; the rest is not looked at
// before it is decoded.
inline constexpr std::size_t kEncodingSample = std::size_t{1} << 20;

// UTF-8 when every character before the first Ctrl-Z of `first_part` is
// valid UTF-8, else code page 437. A character cut at the end of the part
// counts as valid when more of the file follows.
DocumentEncoding detect_encoding(std::string_view first_part, bool more_follows);

// Turns a document, piece by piece, into UTF-8 text for a viewer or a
// printer: CR LF becomes LF; tab, line feed and form feed stay; every other
// control (ESC, a lone CR, ...) is the picture a PC screen shows for it, so
// no control code reaches a terminal. In a UTF-8 document a byte that is
// not valid UTF-8 is read as code page 437, and a C1 control becomes U+FFFD.
class DocumentDecoder {
public:
    explicit DocumentDecoder(DocumentEncoding encoding) : encoding_(encoding) {}

    // Appends the text of the next piece of the file. Returns false once
    // the document has ended (its Ctrl-Z): what follows is not part of it.
    bool decode(std::string_view piece, std::string& out);
    // The end of the file: appends what was held back for the next piece.
    void finish(std::string& out);
    bool ended() const { return ended_; }

private:
    void decode_bytes(std::string_view bytes, std::string& out);

    DocumentEncoding encoding_;
    bool pending_cr_ = false;  // a CR ended the last piece: is it CR LF?
    std::string partial_;      // a UTF-8 character cut at the end of the last piece
    bool ended_ = false;
};

// A whole (small) document at once, its encoding decided from all of it.
std::string decode_document(std::string_view bytes);

bool valid_utf8(std::string_view bytes);

}  // namespace cemenu
