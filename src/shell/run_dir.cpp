#include "shell/run_dir.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/error.hpp"
#include "platform/host.hpp"

namespace hj::shell {

namespace fs = std::filesystem;

namespace {

// Moves a folder aside under a name that nothing holds yet; false when none could be had.
bool move_aside(const fs::path& dir) {
    for (int n = 1; n <= 100; ++n) {
        fs::path aside = dir;
        aside += ".loosened-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno != EEXIST && errno != ENOTEMPTY) return false;
    }
    return false;
}

// A usable run directory is one we made, or a real folder of ours that nobody else can
// enter; a stranger's folder or a link is never followed. A folder of ours that others
// could write to may hold planted links, so it is moved aside for a fresh one. On
// failure `why` says what stood in the way.
bool claim(const fs::path& dir, uid_t uid, std::string& why, bool retry = true) {
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) {
        why = platform::system_reason(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        why = platform::system_reason(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        why = "是一个链接";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = "已有同名的文件";
        return false;
    }
    if (st.st_uid != uid) {
        why = "属于其他用户";
        return false;
    }
    if ((st.st_mode & 077) == 0) return true;
    if (!retry || !move_aside(dir)) {
        why = "其他用户可写入，且无法移开";
        return false;
    }
    return claim(dir, uid, why, false);
}

std::optional<fs::path>& current() {
    static std::optional<fs::path> dir;
    return dir;
}

}  // namespace

fs::path prepare_private_dir(const fs::path& base, const std::string& name, uid_t uid) {
    fs::path plain = base / name;
    std::string why_plain, why_own;
    if (claim(plain, uid, why_plain)) return plain;
    fs::path own = base / (name + "-" + std::to_string(uid));
    if (claim(own, uid, why_own)) return own;
    throw Error("无法建立工作目录：" + plain.string() + "（" + why_plain + "）与 " + own.string() + "（" + why_own +
                "）都不可用");
}

namespace {
// A folder that passes the rule as it stands: ours, real, and closed to everyone else.
bool owned_private(const fs::path& dir, uid_t uid) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}
}  // namespace

std::optional<fs::path> existing_private_dir(const fs::path& base, const std::string& name, uid_t uid) {
    for (fs::path dir : {base / name, base / (name + "-" + std::to_string(uid))})
        if (owned_private(dir, uid)) return dir;
    return std::nullopt;
}

fs::path prepare_run_dir(const fs::path& base, uid_t uid) { return prepare_private_dir(base, "hengjian", uid); }

const fs::path& run_dir() {
    auto& dir = current();
    if (!dir) dir = prepare_run_dir(platform::temp_dir(), ::getuid());
    return *dir;
}

void use_run_dir(const fs::path& dir) { current() = dir; }

fs::path write_page(const std::string& name, std::string_view text) {
    const fs::path& dir = run_dir();
    write_file_in(dir, name, text);
    return dir / name;
}

void write_text(const fs::path& path, std::string_view text) {
    platform::write_file_atomic(path, text, platform::FileAccess::usual);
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
