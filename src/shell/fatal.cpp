#include "shell/fatal.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/error.hpp"
#include "platform/host.hpp"
#include "shell/crash_log.hpp"
#include "shell/version.hpp"

namespace hj::shell {

namespace {

const char* kBodyOldRuntime =
    "本机的 .NET Framework 版本过低（需要 4.7.2 及以上）。\n"
    "\n"
    "请到微软官网安装「.NET Framework 4.8 运行时」后重新打开。";

const char* kBodyZoneMark =
    "程序文件被 Windows 标记为「来自 Internet」，随包的 .NET 组件被系统拦下。\n"
    "\n"
    "按任一种方式处理后重新打开即可：\n"
    "  1. 找到下载的 hengjian.zip → 右键「属性」→ 勾选「解除锁定」\n"
    "     → 确定 → 重新解压；\n"
    "  2. 或把整个「衡鉴」文件夹复制到桌面或 D 盘（有写入权限的位置）\n"
    "     再双击运行。";

}  // namespace

std::string fatal_body(const std::string& failure_line, const std::optional<std::int64_t>& release) {
    if (release && *release < unblock::NETFX_MIN_RELEASE) return kBodyOldRuntime;
    if (unblock::looks_like_motw(failure_line)) return kBodyZoneMark;
    return "错误：" + failure_line;
}

std::string fatal_message(const std::string& body, const std::string& log_path) {
    return std::string("衡鉴启动失败。\n\n") + body + "\n\n诊断信息已写入：\n" + log_path + "\n\n技术支持：" +
           kSupportVendor + "  " + kSupportPhone;
}

std::string report_fatal(const std::exception_ptr& failure, unblock::ZoneSeam& seam) noexcept {
    std::string text;
    try {
        log("启动失败", failure);
        try {
            log(unblock::diagnose(unblock::diagnose_root(), seam));
        } catch (...) {
        }
        std::string log_path;
        try {
            log_path = crash_log_path().string();
        } catch (...) {
            // No run folder could be had: name where the log would have been.
            log_path = (platform::temp_dir() / "hengjian" / "crash.log").string();
        }
        text = fatal_message(fatal_body(failure_line(failure), unblock::netfx_release(seam)), log_path);
        // Also on standard error: without a display the box cannot be shown, and a
        // start from a terminal should not end without a word.
        std::string line = text + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        seam.message_box(text, "衡鉴 启动失败");
    } catch (...) {
    }
    return text;
}

void fatal(const std::exception_ptr& failure) noexcept {
    report_fatal(failure);
    // No destructors: the window host may be half set up.
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace hj::shell
