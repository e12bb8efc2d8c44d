// Whether an opening password protects a client file. Such a file cannot be read at all,
// and every entry point gives the user the same cause so they know what to do about it.
#pragma once

#include <filesystem>
#include <string_view>

namespace hj::intake {

inline constexpr std::string_view kPasswordCause = "文件有打开口令，请先在 Excel 里去掉口令再导入";

// True when an opening password protects the file: a zip package holding an encrypted
// package or encryption info member, a compound file holding an "EncryptedPackage"
// stream, or a compound file whose Workbook (or Book) stream has a FILEPASS record
// before its first BOUNDSHEET. Any failure counts as not protected.
bool is_encrypted(const std::filesystem::path& path);
bool is_encrypted_bytes(std::string_view bytes);

}  // namespace hj::intake
