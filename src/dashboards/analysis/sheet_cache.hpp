// The process-wide cache of sheet lists between the pre-check and the analysis that
// follows it: a file is read once, and read afresh when it changed in between.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "core/value.hpp"
#include "intake/router.hpp"

namespace hj::dash {

inline constexpr std::size_t CACHE_MAX_ROWS = 400000;

// The file as the workbook reader read it (sheets, and what it left out), from the cache
// when its absolute path, modification time and size are unchanged. A new result is kept
// only while the cached rows total fewer than CACHE_MAX_ROWS; a file whose status cannot
// be read is read without the cache. Never fails (an unreadable file gives no sheets).
std::shared_ptr<const intake::Workbook> read_cached(const std::filesystem::path& path);

// Forgets every cached sheet list.
void clear_sheet_cache();

// The path the reader was given for this file (the key of the reader's declared-size record).
std::string reader_key(const std::filesystem::path& path);

}  // namespace hj::dash
