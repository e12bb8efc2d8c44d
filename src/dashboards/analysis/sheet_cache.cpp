/*
 * Keeps workbooks in a process-wide map keyed by absolute path, each stored with the file's size
 * and nanosecond modification time so that a changed file is read again. Entries hold shared
 * pointers, so a book already handed out stays valid after clearing.
 */
#include "dashboards/analysis/sheet_cache.hpp"

#include <sys/stat.h>

#include <map>
#include <string>

#include "intake/router.hpp"

namespace hj::dash {

namespace fs = std::filesystem;

namespace {

struct Entry {
    struct timespec mtime {};
    off_t size = 0;
    std::size_t rows = 0;
    std::shared_ptr<const intake::Workbook> book;
};

std::map<std::string, Entry>& cache() {
    static std::map<std::string, Entry> entries;
    return entries;
}

std::size_t row_count(const SheetList& sheets) {
    std::size_t n = 0;
    for (const Sheet& s : sheets) n += s.rows.size();
    return n;
}

}  // namespace

std::string reader_key(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    return (ec ? path : abs).string();
}

std::shared_ptr<const intake::Workbook> read_cached(const fs::path& path) {
    const std::string key = reader_key(path);
    struct stat st {};
    // When stat fails there is nothing to compare later, so the file is read directly and not
    // cached.
    if (::stat(key.c_str(), &st) != 0) return std::make_shared<const intake::Workbook>(intake::read_workbook(key));
    auto& entries = cache();
    if (auto it = entries.find(key); it != entries.end()) {
        const Entry& e = it->second;
        if (e.size == st.st_size && e.mtime.tv_sec == st.st_mtim.tv_sec && e.mtime.tv_nsec == st.st_mtim.tv_nsec)
            return e.book;
        // The stale entry is dropped before rereading, so its rows stop counting toward the limit.
        entries.erase(it);
    }
    auto book = std::make_shared<const intake::Workbook>(intake::read_workbook(key));
    std::size_t cached = 0;
    for (const auto& [k, e] : entries) cached += e.rows;
    // The limit is checked before adding, so the last book kept can carry the total past
    // CACHE_MAX_ROWS.
    if (cached < CACHE_MAX_ROWS) entries[key] = Entry{st.st_mtim, st.st_size, row_count(book->sheets), book};
    return book;
}

void clear_sheet_cache() { cache().clear(); }

}  // namespace hj::dash
