/*
 * Detects an opening password from a file's bytes. A zip package is checked for encryption member
 * names. A compound file is checked for an EncryptedPackage stream, then for a FILEPASS record
 * among the workbook stream's leading records. An unreadable container or any exception yields
 * false.
 */
#include "intake/encryption.hpp"

#include <algorithm>
#include <cstdint>

#include "core/text.hpp"
#include "intake/file_bytes.hpp"
#include "intake/ole2.hpp"
#include "intake/zip_archive.hpp"

namespace hj::intake {

namespace {

constexpr std::uint16_t kBof = 0x0809;         // BOF (BIFF8; BIFF5/7 share the number)
constexpr std::uint16_t kFilepass = 0x002F;    // FILEPASS: the rest of the stream is encrypted
constexpr std::uint16_t kBoundsheet = 0x0085;  // BOUNDSHEET: the first sheet entry
constexpr std::uint16_t kEof = 0x000A;

std::uint16_t u16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

bool filepass_before_sheets(std::string_view stream) {
    for (std::size_t pos = 0; pos + 4 <= stream.size();) {
        std::uint16_t type = u16(stream, pos), len = u16(stream, pos + 2);
        // A stream whose first record is none of these BOF types is not read as a workbook.
        if (pos == 0 && type != kBof && type != 0x0009 && type != 0x0209 && type != 0x0409) return false;
        if (type == kFilepass) return true;
        // FILEPASS only counts before the sheet list, so the scan stops at the first BOUNDSHEET or
        // EOF.
        if (type == kBoundsheet || type == kEof) return false;
        // Each record is a 4-byte header (type, then length, both little-endian) followed by
        // length bytes; a record running past the stream ends the loop.
        pos += 4u + len;
    }
    return false;
}

}  // namespace

bool is_encrypted_bytes(std::string_view bytes) {
    try {
        if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K') {
            auto zip = zip::Archive::open(bytes, 0);
            if (!zip) return false;
            return std::any_of(zip->names().begin(), zip->names().end(), [](const std::string& n) {
                return text::contains(n, "EncryptedPackage") || text::starts_with(n, "EncryptionInfo");
            });
        }
        if (!ole2::has_signature(bytes)) return false;
        auto cf = ole2::open(bytes);
        if (!cf) return false;
        for (const std::string& n : ole2::stream_names(*cf))
            if (n == "EncryptedPackage") return true;
        auto stream = ole2::read_workbook_stream(*cf);
        return stream && filepass_before_sheets(*stream);
    } catch (...) {
        return false;
    }
}

bool is_encrypted(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    return bytes && is_encrypted_bytes(*bytes);
}

}  // namespace hj::intake
