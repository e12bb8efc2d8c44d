#include "platform/host.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <system_error>

#include "core/error.hpp"

namespace hj::platform {

namespace fs = std::filesystem;

fs::path temp_dir() {
    if (const char* t = std::getenv("TMPDIR"); t && *t) {
        std::error_code ec;
        fs::path p(t);
        if (p.is_absolute() && fs::is_directory(p, ec)) return p;
    }
    return "/tmp";
}

void show_folder(const fs::path& folder) {
    GFile* file = g_file_new_for_path(folder.c_str());
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* err = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, &err);
    g_free(uri);
    if (!ok) {
        std::string msg = err ? err->message : "";
        if (err) g_error_free(err);
        throw Error("无法在文件管理器中打开 " + folder.string() + (msg.empty() ? "" : "：" + msg));
    }
}

namespace {
std::function<RuntimeProbe()>& installed_probe() {
    static std::function<RuntimeProbe()> probe;
    return probe;
}
}  // namespace

RuntimeProbe probe_runtime() { return installed_probe() ? installed_probe()() : RuntimeProbe{}; }
void set_runtime_probe(std::function<RuntimeProbe()> probe) { installed_probe() = std::move(probe); }

void HeadlessHost::create_window(const WindowSpec& s, BridgeHandler h) {
    spec = s;
    handler = std::move(h);
    loaded.push_back(s.url);
}

std::vector<fs::path> HeadlessHost::open_files(bool multiple, const std::vector<FileFilter>& filters) {
    open_multiple.push_back(multiple);
    open_filters.push_back(filters);
    if (open_answers.empty()) return {};
    auto answer = open_answers.front();
    open_answers.erase(open_answers.begin());
    return answer;
}

std::optional<fs::path> HeadlessHost::save_file(const std::string& suggested_name) {
    save_suggestions.push_back(suggested_name);
    if (save_answers.empty()) return std::nullopt;
    auto answer = save_answers.front();
    save_answers.erase(save_answers.begin());
    return answer;
}

void HeadlessHost::destroy_window(std::chrono::milliseconds delay) {
    destroyed = true;
    destroy_delay = delay;
}

}  // namespace hj::platform
