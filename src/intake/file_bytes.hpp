// Reading a client file whole, for the readers that work from memory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hj::intake {

// The file's bytes; nothing when it cannot be opened or read.
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace hj::intake
