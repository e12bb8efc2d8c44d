/*
 * Supplies the backend-independent parts of the platform seam: the temporary-folder lookup, a
 * process-wide slot holding the installed runtime probe, and the recording behaviour of
 * HeadlessHost. HeadlessHost's dialog calls log their arguments and then pop preset answers front
 * first, and its posted tasks wait until run_posted.
 */
#include "platform/host.hpp"

#include <cstdlib>
#include <system_error>

namespace hj::platform {

namespace fs = std::filesystem;

fs::path temp_dir() {
    // An empty TMPDIR counts as unset, and a relative path or a path that is not an existing
    // folder also falls back to /tmp; a failed stat only yields false through ec.
    if (const char* t = std::getenv("TMPDIR"); t && *t) {
        std::error_code ec;
        fs::path p(t);
        if (p.is_absolute() && fs::is_directory(p, ec)) return p;
    }
    return "/tmp";
}

namespace {
// A function-local static, so the slot exists even when set_runtime_probe runs during static
// initialisation.
std::function<RuntimeProbe()>& installed_probe() {
    static std::function<RuntimeProbe()> probe;
    return probe;
}
}  // namespace

// With no probe installed, the answer is a default RuntimeProbe whose in_build is false.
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

void HeadlessHost::run_posted() {
    // A task may post another: it runs in the next round.
    auto tasks = std::move(posted);
    posted.clear();
    for (auto& t : tasks) t();
}

void HeadlessHost::destroy_window(std::chrono::milliseconds delay) {
    destroyed = true;
    destroy_delay = delay;
}

}  // namespace hj::platform
