#include "dashboards/analysis/report_files.hpp"

#include <unistd.h>

#include <mutex>

#include "core/error.hpp"
#include "platform/files.hpp"
#include "platform/host.hpp"
#include "shell/run_dir.hpp"

namespace hj::dash {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempName = "策览";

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
    if (!ec && !dir.empty() && platform::folder_writable(dir)) return dir;
    return temp_folder();
}

void write_atomic(const fs::path& path, std::string_view text) {
    std::lock_guard lock(write_gate().m);
    if (write_gate().closed) throw Error("程序正在退出，没有写出 " + path.filename().string());
    platform::write_file_atomic(path, text);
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

namespace {
// A folder the program moved aside because others could write to it ("策览.loosened-2",
// "hengjian-1000.loosened-1"): the temporary report folder's or the run directory's.
bool moved_aside(const std::string& name) {
    const std::string uid = std::to_string(::getuid());
    for (std::string base : {std::string(kTempName), std::string("hengjian")})
        for (const std::string& own : {base, base + "-" + uid}) {
            const std::string prefix = own + ".loosened-";
            if (name.size() > prefix.size() && name.starts_with(prefix) &&
                name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
                return true;
        }
    return false;
}
}  // namespace

int purge_temp_reports(double days) {
    const double age = days * 86400.0;
    int deleted = 0;
    if (auto dir = shell::existing_private_dir(platform::temp_dir(), kTempName, ::getuid()))
        deleted += platform::remove_old_entries(*dir, age);
    // Folders moved aside hold old reports and pages too; they go once emptied.
    std::error_code ec;
    for (fs::directory_iterator it(platform::temp_dir(), ec), end; !ec && it != end; it.increment(ec))
        if (moved_aside(it->path().filename().string()))
            deleted += platform::remove_old_entries(it->path(), age, true);
    return deleted;
}

}  // namespace hj::dash
