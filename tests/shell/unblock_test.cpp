/*
 * Tests how the shell finds and removes the Internet download mark on program files, and how it
 * reports a failed start. Every test drives the code through FakeSeam, an in-memory ZoneSeam
 * holding the folder's files in walk order, which files carry a mark, which marks refuse deletion,
 * the registry release and the message boxes shown. ensure_unblocked walks the folder and deletes
 * marks only on files whose endings it manages. diagnose turns the same seam into a text report.
 * looks_like_motw and fatal_body choose the message for a failed start, and report_fatal writes
 * crash.log before it shows that message.
 */
#include "shell/unblock.hpp"

#include <map>
#include <set>

#include "core/error.hpp"
#include "shell/crash_log.hpp"
#include "shell/fatal.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace ub = hj::shell::unblock;

// A program folder in memory: files in walk order, which of them carry a mark, which
// marks resist deletion, and the machine's answers.
struct FakeSeam : ub::ZoneSeam {
    // Order matters: walk hands files out in this order, and diagnose lists marked files in the
    // same order.
    std::vector<fs::path> files;
    std::set<std::string> marked;      // file paths
    std::set<std::string> stuck;       // marks that cannot be deleted
    // walk throws before it visits this index, so 2 visits the first two files and 0 visits none.
    std::optional<std::size_t> break_after;   // the walk fails after this many files
    bool folder_writable = true;
    // Empty means the registry value could not be read, which diagnose reports as 读不到注册表.
    std::optional<std::int64_t> release;
    // When false, message_box returns false and records nothing, as if no box could be shown.
    bool box_works = true;
    std::vector<std::pair<std::string, std::string>> boxes;

    // Strips the length of ub::ADS from the end, so each stream name is expected to be a file path
    // followed by that suffix; the result is the key used in marked and stuck.
    static std::string file_of(const std::string& stream) { return stream.substr(0, stream.size() - std::string(ub::ADS).size()); }
    bool file_exists(const fs::path& p) override {
        for (const auto& f : files)
            if (f == p) return true;
        return false;
    }
    bool stream_exists(const std::string& s) override { return marked.count(file_of(s)) > 0; }
    void delete_stream(const std::string& s) override {
        // The throw is what the code under test must catch and record as a failed file instead of
        // aborting the scan.
        if (stuck.count(file_of(s))) throw hj::Error("拒绝访问");
        marked.erase(file_of(s));
    }
    void walk(const fs::path&, const std::function<void(const fs::path&)>& on_file) override {
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The index is checked before on_file, so the files before break_after are delivered
            // and then the walk throws.
            if (break_after && i == *break_after) throw hj::Error("目录读不出");
            on_file(files[i]);
        }
    }
    bool writable(const fs::path&) override { return folder_writable; }
    std::optional<std::int64_t> netfx_release() override { return release; }
    bool message_box(const std::string& text, const std::string& title) override {
        if (!box_works) return false;
        boxes.emplace_back(text, title);
        return true;
    }
};

const fs::path kRoot = "/opt/衡鉴";

// Seven files: the exe, the dlls (in both letter cases) and the .so files have managed endings,
// while the .txt and .html files do not; the last file is the runtime library diagnose looks for.
FakeSeam program_folder() {
    FakeSeam s;
    for (const char* f : {"hengjian.exe", "readme.txt", "lib/core.dll", "lib/UPPER.DLL", "lib/page.html", "lib/ext.so",
                          "lib/libwebkit2gtk-4.1.so"})
        s.files.push_back(kRoot / f);
    return s;
}

TEST(Unblock, ClearsManagedMarksCountsStuckOnesAndLeavesOthers) {
    FakeSeam s = program_folder();
    s.marked = {(kRoot / "hengjian.exe").string(), (kRoot / "lib/UPPER.DLL").string(), (kRoot / "lib/core.dll").string(),
                (kRoot / "readme.txt").string(), (kRoot / "lib/page.html").string()};
    // Of the five marks, the exe and UPPER.DLL are cleared, which shows the ending match ignores
    // case; core.dll's mark is stuck and lands in failed; the text and page marks are never
    // touched.
    s.stuck = {(kRoot / "lib/core.dll").string()};
    ub::ScanResult r = ub::ensure_unblocked(kRoot, s);
    EXPECT_EQ(r.root, kRoot);
    EXPECT_EQ(r.cleared, 2);
    EXPECT_EQ(r.failed, std::vector<fs::path>{kRoot / "lib/core.dll"});
    EXPECT_FALSE(r.error);
    // The text and page files keep their marks and are not counted.
    EXPECT_TRUE(ub::is_blocked(kRoot / "readme.txt", s));
    EXPECT_TRUE(ub::is_blocked(kRoot / "lib/page.html", s));
    EXPECT_FALSE(ub::is_blocked(kRoot / "lib/UPPER.DLL", s));

    // An empty list of endings lets every file through.
    auto [n, failed] = ub::unblock_tree(kRoot, {}, s);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(failed.size(), 1u);
}

TEST(Unblock, DevelopmentRunScansNothingAndABrokenWalkIsRecorded) {
    FakeSeam s = program_folder();
    s.marked = {(kRoot / "hengjian.exe").string()};
    // No root stands for a development run: nothing is walked and the exe keeps its mark.
    ub::ScanResult none = ub::ensure_unblocked(std::nullopt, s);
    EXPECT_FALSE(none.root);
    EXPECT_EQ(none.cleared, 0);
    EXPECT_TRUE(s.marked.count((kRoot / "hengjian.exe").string()));

    s.break_after = 2;
    // The marked exe is visited before the walk throws, yet nothing is counted as cleared or
    // failed; the error text carries the exception's type name before its message.
    ub::ScanResult broken = ub::ensure_unblocked(kRoot, s);
    EXPECT_EQ(broken.cleared, 0);
    EXPECT_TRUE(broken.failed.empty());
    EXPECT_EQ(broken.error, "hj::Error: 目录读不出");
}

TEST(Unblock, FileOperationsAnswerFalseOnFailure) {
    FakeSeam s = program_folder();
    EXPECT_FALSE(ub::unblock_file(kRoot / "hengjian.exe", s));   // no mark
    s.marked = {(kRoot / "hengjian.exe").string()};
    s.stuck = s.marked;
    // A stuck mark makes unblock_file answer false instead of letting the exception out.
    EXPECT_FALSE(ub::unblock_file(kRoot / "hengjian.exe", s));
    // This machine's own file system carries no marks.
    EXPECT_FALSE(ub::is_blocked("/etc/hostname"));
    EXPECT_FALSE(ub::unblock_file("/etc/hostname"));
    EXPECT_FALSE(ub::netfx_release());
    EXPECT_FALSE(ub::runtime_dll(std::nullopt));
}

TEST(Unblock, DiagnosticsListFiveMarkedThenTheRest) {
    FakeSeam s;
    // Seven marked dlls plus one text file: the text file is not an assembly, so the count is 7.
    for (int i = 1; i <= 7; ++i) {
        s.files.push_back(kRoot / ("m" + std::to_string(i) + ".dll"));
        s.marked.insert(s.files.back().string());
    }
    s.files.push_back(kRoot / "notes.txt");
    s.folder_writable = false;
    s.release = 461807;
    // Only five marked names are listed and the other two are folded into one line; the runtime
    // library is absent, so it shows as 缺失; 461807 gets the below-4.7.2 warning.
    EXPECT_EQ(ub::diagnose(kRoot, s),
              "程序目录: /opt/衡鉴\n"
              "程序集 7 个，仍带 Internet 标记 7 个\n"
              "    · m1.dll\n    · m2.dll\n    · m3.dll\n    · m4.dll\n    · m5.dll\n"
              "    · …另有 2 个\n"
              "libwebkit2gtk-4.1.so: 【缺失】\n"
              "目录可写: 否\n"
              ".NET Framework: Release 461807【低于 4.7.2，需安装 .NET Framework 4.8】");
}

TEST(Unblock, DiagnosticsRuntimeLineAndReleaseBoundary) {
    FakeSeam s = program_folder();
    // Five assemblies here: exe, core.dll, UPPER.DLL, ext.so and the runtime library; the marked
    // one is listed by its path relative to the root.
    s.marked = {(kRoot / "lib/libwebkit2gtk-4.1.so").string()};
    s.release = 461808;
    std::string text = ub::diagnose(kRoot, s);
    EXPECT_NE(text.find("程序集 5 个，仍带 Internet 标记 1 个\n    · lib/libwebkit2gtk-4.1.so\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nlibwebkit2gtk-4.1.so: 存在、仍带 Internet 标记\n目录可写: 是\n.NET Framework: Release 461808"),
              std::string::npos)
        << text;
    // 461808 is the first release that the test expects without the warning.
    EXPECT_EQ(text.find("低于"), std::string::npos);

    s.release.reset();
    // The walk fails at once; diagnose still writes the folder line, then the scan failure, then
    // the remaining lines.
    s.break_after = 0;
    text = ub::diagnose(kRoot, s);
    EXPECT_NE(text.find("程序目录: /opt/衡鉴\n扫描程序目录失败: hj::Error: 目录读不出\n"), std::string::npos) << text;
    EXPECT_NE(text.find(".NET Framework: 读不到注册表"), std::string::npos);
}

TEST(Unblock, ZoneMarkFailureMarkers) {
    struct Case {
        const char* line;
        bool motw;
    } cases[] = {
        {"RuntimeError: Failed to resolve Python.Runtime.Loader.Initialize", true},
        {"OSError: cannot load libwebkit2gtk-4.1.so.0", true},
        {"hj::Error: CLR init failed", true},
        {"hj::Error: WebKit2GTK missing", true},
        {"hj::Error: failed to resolve symbol", false},
        {"hj::Error: 无法连接图形界面（没有可用的显示器）", false},
    };
    // The table fixes which error lines count as caused by the mark: loader, library-load and the
    // two start-up failures do, a bare symbol-resolution failure and a display failure do not.
    for (const auto& c : cases) EXPECT_EQ(ub::looks_like_motw(c.line), c.motw) << c.line;
}

TEST(Fatal, BodyChoiceFirstMatchWins) {
    const std::string motw = "OSError: Failed to resolve entry point";
    const std::string plain = "hj::Error: 无法连接图形界面";
    // A mark-like line with release 461807 gets the version message, so the version check is tried
    // before the mark message.
    std::string a = hj::shell::fatal_body(motw, 461807);
    EXPECT_EQ(a, "本机的 .NET Framework 版本过低（需要 4.7.2 及以上）。\n\n请到微软官网安装「.NET Framework 4.8 运行时」后重新打开。");
    std::string b = hj::shell::fatal_body(motw, 461808);
    EXPECT_EQ(b.rfind("程序文件被 Windows 标记为「来自 Internet」，随包的 .NET 组件被系统拦下。\n\n按任一种方式处理后重新打开即可：\n", 0), 0u);
    EXPECT_NE(b.find("\n  1. 找到下载的 hengjian.zip → 右键「属性」→ 勾选「解除锁定」\n     → 确定 → 重新解压；\n"
                     "  2. 或把整个「衡鉴」文件夹复制到桌面或 D 盘（有写入权限的位置）\n     再双击运行。"),
              std::string::npos);
    // An unknown release gives the mark instructions, just as 461808 does.
    EXPECT_EQ(hj::shell::fatal_body(motw, std::nullopt), b);
    // A line that is not mark-like is shown with the 错误： prefix whatever the release is.
    EXPECT_EQ(hj::shell::fatal_body(plain, std::nullopt), "错误：hj::Error: 无法连接图形界面");
    EXPECT_EQ(hj::shell::fatal_body(plain, 528040), "错误：hj::Error: 无法连接图形界面");
}

using FatalReport = hj::test::RunDirTest;

TEST_F(FatalReport, LogsTraceAndDiagnosticsThenShowsTheMessage) {
    // An empty seam: no files, folder writable by default, no registry release.
    FakeSeam s;
    auto failure = std::make_exception_ptr(hj::Error("无法连接图形界面"));
    // The returned text is the heading, the body from fatal_body, the crash.log path and a support
    // line, in that order.
    std::string text = hj::shell::report_fatal(failure, s);
    std::string log_path = (dir / "crash.log").string();
    std::string expect_tail = "\n\n诊断信息已写入：\n" + log_path + "\n\n技术支持：";
    EXPECT_EQ(text.rfind("衡鉴启动失败。\n\n错误：hj::Error: 无法连接图形界面" + expect_tail, 0), 0u) << text;
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].first, text);
    EXPECT_EQ(s.boxes[0].second, "衡鉴 启动失败");
    std::string log = crash_log();
    // The log starts with 启动失败, then the error line, then the diagnose output for the program
    // folder.
    EXPECT_EQ(log.rfind("启动失败\n", 0), 0u) << log;
    EXPECT_NE(log.find("hj::Error: 无法连接图形界面\n程序目录: "), std::string::npos) << log;
    EXPECT_NE(log.find("\n目录可写: 是\n.NET Framework: 读不到注册表\n"), std::string::npos) << log;

    // No box can be shown: the report still happens and the message is still composed.
    s.box_works = false;
    // A message box that cannot be shown does not stop the report.
    EXPECT_FALSE(hj::shell::report_fatal(failure, s).empty());
}

}  // namespace
