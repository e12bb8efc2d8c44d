// What a client file is before it is read for its data: whether an opening password
// protects it, and why a file that gave no rows could not be read as a workbook at all
// (the workbook reader never fails, so it cannot tell damage from an empty workbook).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hj::dash {

// True when an opening password protects the file: a zip package holding an encrypted
// package or encryption info member, a compound file holding an "EncryptedPackage"
// stream, or a compound file whose Workbook (or Book) stream has a FILEPASS record
// before its first BOUNDSHEET. Any failure counts as not protected.
bool is_encrypted(const std::filesystem::path& path);
bool is_encrypted_bytes(std::string_view bytes);

// Why a file that is not empty cannot be read as a workbook, in the user's words:
// content that is no zip package, compound file or markup; a zip that cannot be opened
// or holds no workbook part; a compound file that cannot be parsed or holds no
// Workbook/Book stream. Nothing when it is a workbook (or markup) that merely has no rows.
std::optional<std::string> unreadable_reason(const std::filesystem::path& path);
std::optional<std::string> unreadable_reason_bytes(std::string_view bytes, std::string_view extension);

}  // namespace hj::dash
