#include "intake/file_bytes.hpp"

#include <cstdio>
#include <memory>

namespace hj::intake {

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return std::nullopt;
    std::string out;
    char buf[1 << 16];
    for (;;) {
        std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
        out.append(buf, got);
        if (got < sizeof buf) break;
    }
    if (std::ferror(f.get())) return std::nullopt;
    return out;
}

}  // namespace hj::intake
