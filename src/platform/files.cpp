/*
 * Writes, appends, cleans and reads files through descriptor-relative POSIX calls, so that a name
 * is looked up inside a folder already opened, and a link found at that name is refused or
 * replaced rather than followed. write_file_atomic and write_file_in both go through write_in,
 * which opens the folder and passes its descriptor to write_at for the exclusive-create, write,
 * fsync and rename steps. Any failure there becomes an hj::Error from refuse, worded by
 * system_reason. ScratchDir and build_through_scratch let a writer that insists on a path of its
 * own work in a private temporary folder, and the result is read back with read_regular_file.
 */
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "core/error.hpp"
#include "platform/host.hpp"

namespace hj::platform {

namespace fs = std::filesystem;

// EACCES and EPERM share one message; any errno not listed gives its number and the strerror text.
std::string system_reason(int err) {
    switch (err) {
        case EACCES:
        case EPERM: return "没有写入权限";
        case ENOSPC: return "磁盘已满";
        case EROFS: return "所在位置只读";
        case ENOENT: return "上级文件夹不存在";
        case ENOTDIR: return "路径中有一段不是文件夹";
        case EDQUOT: return "磁盘配额已用完";
        case EISDIR: return "同名的是一个文件夹";
        default: return std::string("系统错误 ") + std::to_string(err) + "（" + std::strerror(err) + "）";
    }
}

namespace {

// 4 << 30 bytes, 4 GiB: the limit build_through_scratch passes to read_regular_file.
constexpr std::size_t kScratchMax = std::size_t(4) << 30;  // far above any workbook the program makes

// Keeps a name to one entry of the opened folder: an empty name, ".", "..", or anything with a
// slash such as "a/b" is refused before any openat.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// write may take fewer bytes than asked, hence the loop; EINTR retries, and a zero or negative
// result stops with whatever errno holds, which write_at replaces with EIO when it is zero.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A temporary name no earlier write of any process can hold: the target's name, this
// process, a count. The leading dot keeps it out of the user's sight meanwhile.
std::string temporary_name(const std::string& name, unsigned attempt) {
    // Atomic and static, so two threads of one process never draw the same count; with pid 4321,
    // "book.xlsx" first becomes ".book.xlsx.4321-0-0.part".
    static std::atomic<unsigned> counter{0};
    return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt) + ".part";
}

// Writes into the folder open as dfd; on failure gives errno's reason, else nothing.
std::optional<std::string> write_at(int dfd, const std::string& name, std::string_view bytes, FileAccess access) {
    // 0666 is narrowed by the process umask at creation; 0600 stays private whatever the umask.
    const mode_t mode = access == FileAccess::owner_only ? 0600 : 0666;  // the latter under the umask
    std::string tmp;
    int fd = -1;
    // O_EXCL with O_NOFOLLOW: a link or file planted at the name is refused, never used;
    // a taken name is passed over for the next.
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = temporary_name(name, attempt);
        fd = ::openat(dfd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return system_reason(errno);
    int err = 0;
    if (!write_all(fd, bytes)) err = errno ? errno : EIO;
    // The content reaches disk before the rename points the final name at it, so a crash never
    // leaves the target half written.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    // A rename replaces a link at the final name, never its target.
    if (!err && ::renameat(dfd, tmp.c_str(), dfd, name.c_str()) != 0) err = errno;
    // On any failure the temporary is unlinked and the target keeps its old content.
    if (err) {
        ::unlinkat(dfd, tmp.c_str(), 0);
        return system_reason(err);
    }
    ::fsync(dfd);  // the rename itself on disk; a folder that cannot be synced still holds it
    return std::nullopt;
}

[[noreturn]] void refuse(const fs::path& path, const std::string& why) {
    throw Error("无法写入文件：" + path.string() + "（" + why + "）");
}

// With dir_must_be_real the folder is opened with O_NOFOLLOW, so a link at the folder's last path
// component fails the open; an empty dir, as for a bare file name, means the current folder.
void write_in(const fs::path& dir, const std::string& name, std::string_view bytes, FileAccess access,
              bool dir_must_be_real) {
    const fs::path path = dir / name;
    if (!plain_name(name)) refuse(path, "文件名不可用");
    const fs::path folder = dir.empty() ? fs::path(".") : dir;
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (dir_must_be_real ? O_NOFOLLOW : 0));
    if (dfd < 0) refuse(path, system_reason(errno));
    auto why = write_at(dfd, name, bytes, access);
    ::close(dfd);
    if (why) refuse(path, *why);
}

}  // namespace

// Here the folder may itself be a link; only write_file_in insists on a real one.
void write_file_atomic(const fs::path& path, std::string_view bytes, FileAccess access) {
    write_in(path.parent_path(), path.filename().string(), bytes, access, false);
}

void write_file_in(const fs::path& dir, const std::string& name, std::string_view bytes) {
    write_in(dir, name, bytes, FileAccess::owner_only, true);
}

bool append_file_in(const fs::path& dir, const std::string& name, std::string_view bytes) noexcept {
    if (!plain_name(name)) return false;
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return false;
    // Non-blocking, so that a planted pipe cannot hold the open; checked before writing.
    int fd = ::openat(dfd, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    ::close(dfd);
    // The file is created with mode 0600 when absent; an existing file is examined below before
    // anything is written.
    if (fd < 0) return false;
    struct stat st {};
    // A second hard link to someone else's file would show a link count of 2, and a pipe or device
    // fails S_ISREG, so both are refused.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
    ok = ok && write_all(fd, bytes);
    // close runs even when a check failed, and its own failure also makes the append fail.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

int remove_old_entries(const fs::path& dir, double max_age_seconds, bool remove_dir_if_empty) noexcept {
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return 0;
    struct stat own {};
    // Only a folder owned by the effective user is cleaned; any other yields 0 without listing.
    if (::fstat(dfd, &own) != 0 || own.st_uid != ::geteuid()) {
        ::close(dfd);
        return 0;
    }
    // closedir closes the descriptor given to fdopendir, and dfd must stay open for fstatat and
    // unlinkat, hence the duplicate.
    const int list_fd = ::dup(dfd);
    DIR* d = list_fd >= 0 ? ::fdopendir(list_fd) : nullptr;
    if (!d) {
        if (list_fd >= 0) ::close(list_fd);
        ::close(dfd);
        return 0;
    }
    // With max_age_seconds 86400 and the time now T, an entry last changed before T - 86400 is
    // deleted.
    const double cutoff = static_cast<double>(std::time(nullptr)) - max_age_seconds;
    int deleted = 0, left = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW examines a link itself; a folder or an entry that cannot be examined
        // counts as left, which keeps the folder from being removed.
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
            ++left;
            continue;
        }
        if (static_cast<double>(st.st_mtime) < cutoff && ::unlinkat(dfd, name.c_str(), 0) == 0)
            ++deleted;
        else
            ++left;
    }
    ::closedir(d);
    ::close(dfd);
    // rmdir refuses a folder that gained an entry meanwhile; its result is not checked.
    if (remove_dir_if_empty && left == 0) ::rmdir(dir.c_str());
    return deleted;
}

bool folder_writable(const fs::path& dir) noexcept {
    const fs::path probe = dir / ".__wtest__";
    // O_EXCL with O_NOFOLLOW: an existing probe or a link at its name makes the answer false.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return ::unlink(probe.c_str()) == 0;
}

ScratchDir::ScratchDir() {
    std::string pattern = (temp_dir() / "hengjian-scratch-XXXXXX").string();
    // mkdtemp replaces the six X characters and creates the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) throw Error("无法建立临时文件夹：" + system_reason(errno));
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
}

std::string build_through_scratch(const std::string& name, const std::function<void(const fs::path&)>& write) {
    ScratchDir scratch;
    const fs::path file = scratch.path() / name;
    write(file);
    // The scratch folder and the file go when this returns or when `write` throws.
    auto bytes = read_regular_file(file, kScratchMax);
    if (!bytes) throw Error("临时文件读不回来：" + name);
    return std::move(*bytes);
}

std::optional<std::string> read_regular_file(const fs::path& path, std::size_t max_bytes) {
    // O_NONBLOCK keeps a pipe planted at the path from holding the open; the S_ISREG check below
    // then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    // The size is checked before anything is allocated, so a huge file costs no memory.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= max_bytes) {
        std::string bytes;
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A file that grew meanwhile is read as far as it was when looked at; one that shrank is refused.
        if (got == bytes.size()) out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

}  // namespace hj::platform
