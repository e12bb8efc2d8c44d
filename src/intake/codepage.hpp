// Text decoding for the legacy encodings that binary workbooks store: Latin-1 and
// UTF-16LE code units, and 8-bit/DBCS text in a Windows code page (CP936 in most
// Chinese exports). Everything comes out as UTF-8; bytes that do not decode become
// U+FFFD, so damaged text never stops a read.
#pragma once

#include <string>
#include <string_view>

namespace hj::intake {

// Each byte is the code point of the same value.
std::string latin1_to_utf8(std::string_view bytes);

// Little-endian UTF-16; an unpaired surrogate becomes U+FFFD, an odd last byte is dropped.
std::string utf16le_to_utf8(std::string_view bytes);

// Decodes text in one Windows code page (the workbook's CODEPAGE number, e.g. 936,
// 1252). Holds the converter open between calls, so one decoder serves a whole file.
// An unknown code page decodes as 1252.
class CodepageDecoder {
public:
    explicit CodepageDecoder(int codepage);
    ~CodepageDecoder();
    CodepageDecoder(const CodepageDecoder&) = delete;
    CodepageDecoder& operator=(const CodepageDecoder&) = delete;
    std::string decode(std::string_view bytes);

private:
    void* cd_ = nullptr;  // iconv_t, or null when no converter could be opened
};

}  // namespace hj::intake
