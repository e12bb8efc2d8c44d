/*
 * Finds the window module beside the executable or in its installed place, opens it with dlopen,
 * and checks the table returned by its single exported entry before caching it by path for the
 * rest of the process. window_module chains the path search and the load. A failed load leaves no
 * cache entry, so a later call tries again.
 */
#include "platform/window_module.hpp"

#include <dlfcn.h>

#include <map>
#include <system_error>

#include "core/error.hpp"

namespace hj::platform {

namespace fs = std::filesystem;

namespace {

fs::path exe_dir() {
    std::error_code ec;
    // When /proc/self/exe cannot be read, the current folder stands in for the executable's
    // folder.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

const char* last_dl_error() {
    const char* e = ::dlerror();
    return e ? e : "未知原因";
}

}  // namespace

std::vector<fs::path> window_module_candidates(const fs::path& dir) {
    return {dir / WINDOW_MODULE_FILE, (dir / WINDOW_MODULE_INSTALLED).lexically_normal()};
}

fs::path window_module_path() {
    auto candidates = window_module_candidates(exe_dir());
    std::error_code ec;
    for (const auto& c : candidates)
        if (fs::exists(c, ec)) return c;
    // With neither candidate present, the installed path is returned, so the missing-file error
    // names that place.
    return candidates.back();
}

const WindowModule& load_window_module(const fs::path& path) {
    // A library stays loaded for the life of the process: the toolkit cannot be unloaded.
    static std::map<fs::path, const WindowModule*> loaded;
    if (auto it = loaded.find(path); it != loaded.end()) return *it->second;
    std::error_code ec;
    if (!fs::exists(path, ec))
        throw Error("找不到窗口组件 " + path.string() + "，请重新安装衡鉴（命令行的批处理功能不受影响）");
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw Error("窗口组件无法载入：" + std::string(last_dl_error()));
    using Entry = const WindowModule* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, WINDOW_MODULE_ENTRY));
    const WindowModule* m = entry ? entry() : nullptr;
    // The abi and size checks together refuse a module whose table layout differs, and a null
    // function pointer is refused too; the handle is closed because nothing will be cached for it.
    if (!m || m->abi != WINDOW_MODULE_ABI || m->size != sizeof(WindowModule) || !m->load_host || !m->probe_runtime ||
        !m->message_box) {
        ::dlclose(handle);
        throw Error("窗口组件 " + path.string() + " 与本程序不是同一版本，请重新安装衡鉴");
    }
    loaded.emplace(path, m);
    return *m;
}

const WindowModule& window_module() { return load_window_module(window_module_path()); }

}  // namespace hj::platform
