#include "intake/file_bytes.hpp"

#include <cstdio>
#include <memory>

namespace hj::intake {

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return std::nullopt;
    // One buffer of the file's size: a large workbook is not copied again as it grows.
    // The size is only a hint (a file can grow or shrink while it is read, and a pipe or
    // device has none); the loop reads to the end whatever it turns out to be.
    std::string out;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size < (std::uintmax_t{1} << 40)) out.resize(static_cast<std::size_t>(size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == out.size()) out.resize(out.size() < 65536 ? 65536 : out.size() * 2);
        std::size_t got = std::fread(out.data() + have, 1, out.size() - have, f.get());
        have += got;
        if (got == 0) break;
    }
    if (std::ferror(f.get())) return std::nullopt;
    out.resize(have);
    return out;
}

}  // namespace hj::intake
