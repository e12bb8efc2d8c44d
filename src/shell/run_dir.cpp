#include "shell/run_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "core/error.hpp"
#include "platform/host.hpp"

namespace hj::shell {

namespace fs = std::filesystem;

namespace {

// A usable run directory is one we made, or a real folder of ours that nobody else can
// enter; a stranger's folder or a link is never followed.
bool owned_folder(const fs::path& dir, uid_t uid) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

bool claim(const fs::path& dir, uid_t uid) {
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

std::optional<fs::path>& current() {
    static std::optional<fs::path> dir;
    return dir;
}

}  // namespace

fs::path prepare_private_dir(const fs::path& base, const std::string& name, uid_t uid) {
    fs::path plain = base / name;
    if (claim(plain, uid)) return plain;
    fs::path own = base / (name + "-" + std::to_string(uid));
    if (claim(own, uid)) return own;
    throw Error("无法建立工作目录：" + plain.string() + " 与 " + own.string() + " 都不可用");
}

std::optional<fs::path> existing_private_dir(const fs::path& base, const std::string& name, uid_t uid) {
    for (fs::path dir : {base / name, base / (name + "-" + std::to_string(uid))})
        if (owned_folder(dir, uid)) return dir;
    return std::nullopt;
}

fs::path prepare_run_dir(const fs::path& base, uid_t uid) { return prepare_private_dir(base, "hengjian", uid); }

const fs::path& run_dir() {
    auto& dir = current();
    if (!dir) dir = prepare_run_dir(platform::temp_dir(), ::getuid());
    return *dir;
}

void use_run_dir(const fs::path& dir) { current() = dir; }

void write_text(const fs::path& path, std::string_view text) {
    // Written beside the target and renamed over it, so a reader never sees half a page.
    fs::path tmp = path;
    tmp += ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f) ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        throw Error("无法写入文件：" + path.string());
    }
}

fs::path write_page(const std::string& name, std::string_view text) {
    fs::path path = run_dir() / name;
    write_text(path, text);
    return path;
}

std::string file_url(const fs::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string p = fs::absolute(path).generic_string();
    std::string out = "file://";
    for (unsigned char c : p) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace hj::shell
