#include "dashboards/analysis/report_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <mutex>

#include "core/error.hpp"
#include "platform/host.hpp"
#include "shell/run_dir.hpp"

namespace hj::dash {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempName = "策览";

// A probe that refuses to follow or reuse anything already there.
bool folder_writable(const fs::path& dir) {
    fs::path probe = dir / ".__wtest__";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return ::unlink(probe.c_str()) == 0;
}

// Report writes pass one at a time; once closed, none passes again.
struct WriteGate {
    std::mutex m;
    bool closed = false;
};
WriteGate& write_gate() {
    static WriteGate g;
    return g;
}

}  // namespace

fs::path temp_folder() { return shell::prepare_private_dir(platform::temp_dir(), kTempName, ::getuid()); }

fs::path out_dir(const fs::path& source) {
    std::error_code ec;
    fs::path dir = fs::absolute(source, ec).parent_path();
    if (!ec && !dir.empty() && folder_writable(dir)) return dir;
    return temp_folder();
}

void write_atomic(const fs::path& path, std::string_view text) {
    std::lock_guard lock(write_gate().m);
    if (write_gate().closed) throw Error("程序正在退出，没有写出 " + path.filename().string());
    shell::write_file_in(path.parent_path(), path.filename().string(), text);
}

void close_report_writes() {
    std::lock_guard lock(write_gate().m);
    write_gate().closed = true;
}

fs::path summary_path(const fs::path& report) {
    fs::path p = report;
    p.replace_extension(".summary.json");
    return p;
}

int purge_temp_reports(double days) {
    auto dir = shell::existing_private_dir(platform::temp_dir(), kTempName, ::getuid());
    if (!dir) return 0;
    const double cutoff = static_cast<double>(std::time(nullptr)) - days * 86400.0;
    int deleted = 0;
    std::error_code ec;
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (static_cast<double>(st.st_mtime) < cutoff && ::unlink(it->path().c_str()) == 0) ++deleted;
    }
    return deleted;
}

}  // namespace hj::dash
