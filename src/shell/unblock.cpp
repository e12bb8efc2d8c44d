/*
 * Removes zone marks and gathers start-up diagnostics, all through a ZoneSeam. unblock_tree walks
 * a root, keeps only files whose names end in one of the given endings, and deletes the mark
 * stream of each marked file; it counts each success and collects each failure. ensure_unblocked
 * wraps that walk so that a broken walk becomes a recorded error. SystemSeam is the process's own
 * seam: it reports no streams at all, walks folders with std::filesystem, and hands dialogs to the
 * function stored by set_message_box. diagnose builds its report from the same seam.
 */
#include "shell/unblock.hpp"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "core/error.hpp"
#include "workbench/case.hpp"

namespace hj::shell::unblock {

namespace fs = std::filesystem;

// ".so" is this system's suffix of native extension modules.
const std::vector<std::string> MANAGED_EXT = {".dll", ".exe", ".so"};

namespace {

// The runtime library of the window host inside a packaged program folder, and the
// family name its loader failures carry.
constexpr const char* kRuntimeRel = "lib/libwebkit2gtk-4.1.so";
constexpr const char* kInteropName = "webkit2gtk";

// Each byte is cast to unsigned char before tolower, because tolower needs a value representable
// as unsigned char; the bytes of UTF-8 names would otherwise be negative chars.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Only the file name is compared, case-insensitively, against each ending. For example, "Lib.SO"
// becomes "lib.so" and ends with ".so", so it counts; a name shorter than the ending fails the
// size test before any compare.
bool managed(const fs::path& file, const std::vector<std::string>& endings) {
    if (endings.empty()) return true;
    std::string name = lower(file.filename().string());
    for (const auto& e : endings) {
        std::string le = lower(e);
        if (name.size() >= le.size() && name.compare(name.size() - le.size(), le.size(), le) == 0) return true;
    }
    return false;
}

// A function-local static, so the box stored by set_message_box and the one SystemSeam calls are
// the same object, whatever the order of static initialisation.
std::function<bool(const std::string&, const std::string&)>& box_fn() {
    static std::function<bool(const std::string&, const std::string&)> fn;
    return fn;
}

struct SystemSeam final : ZoneSeam {
    bool file_exists(const fs::path& p) override {
        std::error_code ec;
        // The error_code overload turns an unreadable path into false instead of an exception.
        return fs::exists(p, ec);
    }
    // This file system has no alternate streams: nothing is marked.
    bool stream_exists(const std::string&) override { return false; }
    void delete_stream(const std::string& stream_path) override {
        throw Error("此文件系统没有附加数据流：" + stream_path);
    }
    // Subfolders are inserted at the front of pending, so a folder's whole subtree is done before
    // its next sibling. For root/a and root/b, everything below a comes before b. Within each
    // folder the files, sorted by path, come first. An unreadable folder makes directory_iterator
    // throw, which ends the walk.
    void walk(const fs::path& root, const std::function<void(const fs::path&)>& on_file) override {
        // Breadth by folder: the files of a folder before those of its subfolders.
        std::vector<fs::path> pending{root};
        while (!pending.empty()) {
            fs::path dir = pending.front();
            pending.erase(pending.begin());
            std::vector<fs::path> files, dirs;
            for (const auto& entry : fs::directory_iterator(dir)) {
                // is_directory follows links, so the is_symlink test keeps linked folders out of
                // the walk; a link to a regular file still passes is_regular_file and is reported.
                if (entry.is_directory() && !entry.is_symlink()) dirs.push_back(entry.path());
                else if (entry.is_regular_file()) files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
            std::sort(dirs.begin(), dirs.end());
            for (const auto& f : files) on_file(f);
            pending.insert(pending.begin(), dirs.begin(), dirs.end());
        }
    }
    // POSIX access with W_OK: true only when the process may write to the folder.
    bool writable(const fs::path& dir) override { return ::access(dir.c_str(), W_OK) == 0; }
    std::optional<std::int64_t> netfx_release() override { return std::nullopt; }
    // With no box installed, or when the box throws, the result is false, which keeps the seam's
    // rule that false means no box was shown.
    bool message_box(const std::string& text, const std::string& title) override {
        auto& fn = box_fn();
        if (!fn) return false;
        try {
            return fn(text, title);
        } catch (...) {
            return false;
        }
    }
};

}  // namespace

ZoneSeam& system_seam() {
    static SystemSeam seam;
    return seam;
}

void set_message_box(std::function<bool(const std::string&, const std::string&)> box) { box_fn() = std::move(box); }

// A file is marked when its stream path exists; any exception from the seam counts as not marked.
bool is_blocked(const fs::path& file, ZoneSeam& seam) {
    try {
        return seam.stream_exists(file.string() + ADS);
    } catch (...) {
        return false;
    }
}

// True only when a mark existed and deleting it did not throw. An unmarked file also gives false,
// so unblock_tree asks is_blocked first to tell "nothing to do" apart from "failed".
bool unblock_file(const fs::path& file, ZoneSeam& seam) {
    try {
        std::string ads = file.string() + ADS;
        if (!seam.stream_exists(ads)) return false;
        seam.delete_stream(ads);
        return true;
    } catch (...) {
        return false;
    }
}

std::pair<long long, std::vector<fs::path>> unblock_tree(const fs::path& root, const std::vector<std::string>& endings,
                                                          ZoneSeam& seam) {
    long long cleared = 0;
    std::vector<fs::path> failed;
    // is_blocked and unblock_file swallow their own exceptions, so only an exception from walk
    // itself, or from on_file's bookkeeping, reaches the caller.
    seam.walk(root, [&](const fs::path& file) {
        if (!managed(file, endings) || !is_blocked(file, seam)) return;
        if (unblock_file(file, seam)) ++cleared;
        else failed.push_back(file);
    });
    return {cleared, failed};
}

std::optional<fs::path> app_dir() {
    // The same rule that picks the data files: only the installed layout is packaged.
    if (!workbench::layout().packaged) return std::nullopt;
    std::error_code ec;
    // /proc/self/exe is the Linux link to the running executable; if it cannot be read there is no
    // program folder.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.parent_path();
}

std::optional<fs::path> runtime_dll(const std::optional<fs::path>& root) {
    if (!root) return std::nullopt;
    return *root / kRuntimeRel;
}

ScanResult ensure_unblocked(const std::optional<fs::path>& root, ZoneSeam& seam) {
    ScanResult r;
    r.root = root;
    // Without a root the result keeps root unset and cleared at zero, which is how "nothing was
    // scanned" is told apart from a scan that found nothing.
    if (!root) return r;
    try {
        auto [cleared, failed] = unblock_tree(*root, MANAGED_EXT, seam);
        r.cleared = cleared;
        r.failed = std::move(failed);
    } catch (...) {
        r.error = failure_line(std::current_exception());
    }
    return r;
}

// One result for the whole process; start-up stores into this reference and the self-test reads it
// back.
ScanResult& startup_scan() {
    static ScanResult r;
    return r;
}

std::optional<std::int64_t> netfx_release(ZoneSeam& seam) {
    try {
        return seam.netfx_release();
    } catch (...) {
        return std::nullopt;
    }
}

bool looks_like_motw(const std::string& line) {
    std::string low = lower(line);
    // stem() drops only the last extension, so this is "libwebkit2gtk-4.1". That stem and "Failed
    // to resolve" are matched case-sensitively on the original line, while "clr" and the interop
    // name are matched on the lower-cased copy, so "CLR load error" matches.
    std::string dll_stem = fs::path(kRuntimeRel).stem().string();
    return line.find(dll_stem) != std::string::npos || low.find("clr") != std::string::npos ||
           low.find(lower(kInteropName)) != std::string::npos || line.find("Failed to resolve") != std::string::npos;
}

std::string diagnose(const fs::path& root, ZoneSeam& seam) {
    std::vector<std::string> lines{"程序目录: " + root.string()};
    try {
        long long total = 0;
        std::vector<std::string> marked;
        // A broken walk adds one failure line instead of ending the report, so the library,
        // writability and release lines are written anyway.
        seam.walk(root, [&](const fs::path& file) {
            if (!managed(file, MANAGED_EXT)) return;
            ++total;
            if (is_blocked(file, seam)) marked.push_back(file.lexically_relative(root).string());
        });
        lines.push_back("程序集 " + std::to_string(total) + " 个，仍带 Internet 标记 " + std::to_string(marked.size()) + " 个");
        // At most five marked files are listed; with seven marked, five are named and then "…另有 2
        // 个".
        for (std::size_t i = 0; i < marked.size() && i < 5; ++i) lines.push_back("    · " + marked[i]);
        if (marked.size() > 5) lines.push_back("    · …另有 " + std::to_string(marked.size() - 5) + " 个");
    } catch (...) {
        lines.push_back("扫描程序目录失败: " + failure_line(std::current_exception()));
    }
    // runtime_dll always returns a path when given a root, so the dereference is defined.
    fs::path dll = *runtime_dll(root);
    std::string line = dll.filename().string() + ": " + (seam.file_exists(dll) ? "存在" : "【缺失】");
    if (is_blocked(dll, seam)) line += "、仍带 Internet 标记";
    lines.push_back(line);
    lines.push_back(std::string("目录可写: ") + (seam.writable(root) ? "是" : "否"));
    // SystemSeam never reads a release, so on this system the "cannot read the registry" line is
    // written.
    auto rel = netfx_release(seam);
    if (!rel) {
        lines.push_back(".NET Framework: 读不到注册表");
    } else {
        std::string l = ".NET Framework: Release " + std::to_string(*rel);
        if (*rel < NETFX_MIN_RELEASE) l += "【低于 4.7.2，需安装 .NET Framework 4.8】";
        lines.push_back(l);
    }
    std::string out;
    // Lines are separated by "\n", with no trailing newline.
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

fs::path diagnose_root() {
    // Falls back from the packaged program folder to the executable's folder, then to the working
    // directory; if that also fails, the error_code overload yields an empty path.
    if (auto dir = app_dir()) return *dir;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

}  // namespace hj::shell::unblock
