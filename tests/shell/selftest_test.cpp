/*
 * Tests for the self-test report. selftest_report returns report lines in a fixed order: a version
 * header and a frozen/resource line, then the main and dashboard bridge checks and the
 * Internet-mark and web-view runtime lines, then case loading, sheet typing, workpapers, control
 * list or regression, render, and "自检完成。". ✓ marks a pass, ✗ a failure and · a note. A failing
 * host check ends the report with a failure line and a trace line. frozen_selftest writes the same
 * report to selftest.txt. SelftestTest::options gives each test a development layout on the source
 * tree and a fresh run directory.
 */
#include "shell/selftest.hpp"

#include <algorithm>

#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using hj::Json;
using hj::shell::SelftestOptions;

// HJ_SOURCE_DIR comes from the build. Cases and fixtures are read from the source tree through it.
const fs::path kSource = HJ_SOURCE_DIR;

// A ✗ anywhere in a line counts as a failure, including indented per-metric lines.
bool any_cross(const std::vector<std::string>& r) {
    return std::any_of(r.begin(), r.end(), [](const std::string& l) { return l.find("✗") != std::string::npos; });
}
bool has_line(const std::vector<std::string>& r, const std::string& line) {
    return std::find(r.begin(), r.end(), line) != r.end();
}
bool has_prefix(const std::vector<std::string>& r, const std::string& prefix) {
    return std::any_of(r.begin(), r.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

class SelftestTest : public hj::test::RunDirTest {
protected:
    // A development run on the source tree's fixtures; no fixture beside the executable.
    SelftestOptions options() {
        // The layout {false, kSource} is reported as "冻结: False" with "(源码态)" as the resource
        // folder. exe_dir is under dir/bin, which does not exist, so no fixture sits beside the
        // executable.
        SelftestOptions o;
        o.layout = {false, kSource};
        o.exe_dir = dir / "bin";
        o.table = hj::shell::bridge_table();
        o.dash_table = hj::shell::dash_bridge_table();
        o.run_dir = dir;
        o.echo = false;
        return o;
    }
    // Each call overwrites the same case.json, so a test can change the case and run again.
    fs::path write_case(const Json& c) {
        fs::path p = dir / "case.json";
        hj::shell::write_text(p, c.dump(2));
        return p;
    }
    Json selftest_case() { return Json::parse(hj::test::slurp(kSource / "tests" / "selftest_case.json")); }
};

TEST_F(SelftestTest, DemoCaseWithFixturesSkipsControlAndRegressionLines) {
    auto o = options();
    auto path = hj::shell::frozen_selftest(o);
    std::string text = hj::test::slurp(path);
    EXPECT_EQ(path, dir / "selftest.txt");
    EXPECT_FALSE(text.ends_with("\n"));
    std::vector<std::string> r;
    // at <= size keeps a last segment after the final newline. For "a\nb" the loop yields "a",
    // then "b", then stops at at=4. Since the file has no trailing newline, every element is a
    // real line.
    for (std::size_t at = 0, nl; at <= text.size(); at = nl + 1) {
        nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        r.push_back(text.substr(at, nl - at));
    }
    // The assertion guards the indexing below, up to r[10].
    ASSERT_GE(r.size(), 10u) << text;
    EXPECT_EQ(r[0], std::string("衡鉴 v") + HJ_VERSION + "  打包态自检");
    EXPECT_EQ(r[1], "冻结: False  资源目录: (源码态)");
    EXPECT_EQ(r[2], "✓ JS 桥面: 11 个方法，无可递归对象  (case_summary, clear_data, export_html, export_workpapers, "
                    "go_home, open_folder, open_run_dir, open_view, pick_case, pick_data, quit_app)");
    EXPECT_EQ(r[3], "✓ 看板 JS 桥面: 10 个方法，无可递归对象  (analysis_progress, dash_state, export_excel, "
                    "export_html, go_home, open_folder, open_report, pick_files, remove_file, start_analysis)");
    EXPECT_EQ(r[4], "· 解除 Internet 标记: 0 个");
    EXPECT_EQ(r[5], "· 网页视图运行库: 此构建未带（无窗口构建），不检查");
    EXPECT_TRUE(r[6].starts_with("✓ 案卷载入: 演示案卷  底稿 ")) << r[6];
    EXPECT_TRUE(r[7].starts_with("✓ 判型: ")) << r[7];
    EXPECT_TRUE(r[7].ends_with("张表，未识别 0 张")) << r[7];
    EXPECT_TRUE(r[8].starts_with("✓ 自动底稿 ")) << r[8];
    EXPECT_EQ(r[9], "· 演示案卷：不做控制测试清单与回归比对（用 --case 指定自测案卷才跑全链路）");
    EXPECT_TRUE(r[10].starts_with("✓ 渲染: 流程 ")) << r[10];
    EXPECT_EQ(r.back(), "自检完成。");
    // There are twelve lines: indices 0 to 10 above plus the closing line.
    EXPECT_EQ(r.size(), 12u);
    EXPECT_FALSE(any_cross(r));
}

TEST_F(SelftestTest, ShippedSelftestCaseRunsClean) {
    auto o = options();
    o.case_path = kSource / "tests" / "selftest_case.json";
    auto r = hj::shell::selftest_report(o);
    std::string all;
    for (auto& l : r) all += l + "\n";
    EXPECT_FALSE(any_cross(r)) << all;
    EXPECT_EQ(r.back(), "自检完成。") << all;
    EXPECT_TRUE(has_prefix(r, "✓ 案卷载入: 指定案卷  底稿 ")) << all;
    EXPECT_TRUE(has_prefix(r, "✓ 控制测试清单 ")) << all;
    EXPECT_TRUE(has_prefix(r, "✓ 回归 ")) << all;
    EXPECT_FALSE(has_prefix(r, "· 演示案卷")) << all;
}

// The report has eight lines: header, mode, two bridge checks, marks, runtime, the failure and its
// trace. Nothing after the host checks runs.
TEST_F(SelftestTest, MissingCaseFailsRightAfterHostChecks) {
    auto o = options();
    o.case_path = dir / "没有这个案卷.json";
    auto r = hj::shell::selftest_report(o);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_TRUE(r[2].starts_with("✓ JS 桥面"));
    EXPECT_TRUE(r[3].starts_with("✓ 看板 JS 桥面"));
    EXPECT_TRUE(r[4].starts_with("· 解除 Internet 标记"));
    EXPECT_TRUE(r[5].starts_with("· 网页视图运行库"));
    EXPECT_TRUE(r[6].starts_with("✗ 自检失败: ")) << r[6];
    EXPECT_NE(r[6].find("没有这个案卷.json"), std::string::npos) << r[6];
    // The trace item ends with the same one-line description (frames come first when captured).
    EXPECT_TRUE(r[7].ends_with(r[6].substr(std::string("✗ 自检失败: ").size()))) << r[7];
}

// The first "--case" that has a value after it wins, wherever "--selftest" appears. A trailing
// "--case" with no value gives nullopt, which means the demonstration case.
TEST_F(SelftestTest, CaseArgument) {
    using V = std::vector<std::string>;
    EXPECT_EQ(hj::shell::selftest_case_arg(V{"--selftest", "--case"}), std::nullopt);
    EXPECT_EQ(hj::shell::selftest_case_arg(V{"--selftest"}), std::nullopt);
    EXPECT_EQ(hj::shell::selftest_case_arg(V{"--case", "a.json", "--selftest"}), fs::path("a.json"));
    EXPECT_EQ(hj::shell::selftest_case_arg(V{"x", "--selftest", "--case", "b.json", "--case", "c.json"}), fs::path("b.json"));

    // "--case" last tests the demonstration case.
    auto o = options();
    o.case_path = hj::shell::selftest_case_arg(V{"--selftest", "--case"});
    EXPECT_TRUE(has_prefix(hj::shell::selftest_report(o), "✓ 案卷载入: 演示案卷"));
}

// In the frozen layout, resources are expected under prog/resources, and the fixture hint names
// prog/tests/fixture. The report still ends with a render line and passes.
TEST_F(SelftestTest, WithoutFixturesOnlyModulesAreChecked) {
    fs::create_directories(dir / "prog");
    auto o = options();
    o.layout = {true, dir / "prog"};
    auto r = hj::shell::selftest_report(o);
    EXPECT_EQ(r[1], "冻结: True  资源目录: " + (dir / "prog" / "resources").string());
    EXPECT_TRUE(has_line(r, "· 无夹具，仅验模块：router / adapters 可导入 ✓"));
    EXPECT_TRUE(has_line(r, "  夹具放这里可跑全链路: " + (dir / "prog" / "tests" / "fixture").string()));
    EXPECT_TRUE(r[r.size() - 2].starts_with("✓ 渲染: "));
    EXPECT_EQ(r.back(), "自检完成。");
    EXPECT_FALSE(any_cross(r));

    // A fixture folder beside the executable wins even when it holds no workbooks.
    fs::create_directories(dir / "bin" / "fixture" / "sub.xlsx");
    hj::shell::write_text(dir / "bin" / "fixture" / "a.csv", "x");
    r = hj::shell::selftest_report(o);
    EXPECT_TRUE(has_line(r, "  夹具放这里可跑全链路: " + (dir / "bin" / "fixture").string()));
}

// Only regular files ending in ".xlsx", ".xls" or ".xlsm" are kept, matched case-sensitively, so
// "a.XLS" is dropped. Directories with such names and csv files are dropped too. The result is
// sorted by path, and a missing folder gives an empty list.
TEST_F(SelftestTest, FixtureWorkbooksAreSortedFilesOnly) {
    for (const char* n : {"b.xlsx", "a.XLS", "c.xls", "d.csv", "e.xlsm"}) hj::shell::write_text(dir / n, "x");
    fs::create_directories(dir / "f.xlsx");
    auto books = hj::shell::fixture_workbooks(dir);
    std::vector<fs::path> want = {dir / "b.xlsx", dir / "c.xls", dir / "e.xlsm"};
    EXPECT_EQ(books, want);
    EXPECT_TRUE(hj::shell::fixture_workbooks(dir / "none").empty());
}

TEST_F(SelftestTest, RegressionMismatchesAreListed) {
    Json c = selftest_case();
    // The baseline metric here is one no step computes, so it is not counted: the line reads
    // "0/0". It is still marked ✗ and the report runs to its end.
    c["baseline"] = Json{{"谁也不算的指标", 1}};
    auto o = options();
    o.case_path = write_case(c);
    auto r = hj::shell::selftest_report(o);
    EXPECT_TRUE(has_line(r, "✗ 回归 0/0"));
    EXPECT_EQ(r.back(), "自检完成。");

    // One metric off: it gets its own line, with both numbers in their shortest form.
    Json real = selftest_case()["baseline"];
    ASSERT_FALSE(real.empty());
    std::string metric;
    // The test takes the first numeric metric in the shipped baseline, so the wrong value below is
    // compared against a real result.
    for (auto it = real.begin(); it != real.end(); ++it)
        if (it.value().is_number()) { metric = it.key(); break; }
    ASSERT_FALSE(metric.empty());
    c["baseline"] = Json{{metric, 123456789.0}};
    o.case_path = write_case(c);
    r = hj::shell::selftest_report(o);
    EXPECT_TRUE(has_line(r, "✗ 回归 0/1"));
    // 123456789.0 is printed as "123456789.0" in the per-metric line.
    EXPECT_TRUE(has_prefix(r, "    ✗ " + metric + ": 基线 123456789.0 实测 ")) << metric;
    EXPECT_EQ(r.back(), "自检完成。");
}

// A public name bound to an ExposedObject fails the check, and the message lists "name: type". A
// leading underscore keeps "_host" out of the list, and a plain Json value is not an object. The
// report stops at four lines: header, mode, failure and trace.
TEST_F(SelftestTest, BridgeExposingAnObjectFailsNamingIt) {
    auto o = options();
    o.table.push_back({"window", hj::shell::ExposedObject{"hj::platform::Host"}});
    o.table.push_back({"_host", hj::shell::ExposedObject{"hj::platform::Host"}});   // private: never exposed
    o.table.push_back({"title", Json("衡鉴")});                                      // plain value: neither
    auto r = hj::shell::selftest_report(o);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_TRUE(r[2].starts_with("✗ 自检失败: ")) << r[2];
    EXPECT_NE(r[2].find("打包后必然卡死：\n  window: hj::platform::Host\n"), std::string::npos) << r[2];
    EXPECT_NE(r[2].find("改成下划线开头"), std::string::npos);
    EXPECT_EQ(r[2].find("_host"), std::string::npos);

    // The real table is exactly what the page-side object is built from.
    EXPECT_EQ(hj::shell::assert_api_surface(), hj::shell::bridge_operations());
    // The real table gives 11 methods. "window" and "title" add two and "_host" is left out, so 11
    // + 2 = 13.
    EXPECT_EQ(hj::shell::exposed_names(o.table).size(), 13u);

    // The dashboard bridge is held to the same rule, on its own line.
    o = options();
    // Only the dashboard table is changed. The main bridge line stays ✓ and the dashboard failure
    // is on r[3], for five lines in all.
    o.dash_table.push_back({"host", hj::shell::ExposedObject{"hj::platform::Host"}});
    r = hj::shell::selftest_report(o);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_TRUE(r[2].starts_with("✓ JS 桥面"));
    EXPECT_NE(r[3].find("JS 桥对象 DashApi 带有"), std::string::npos) << r[3];
    EXPECT_NE(r[3].find("\n  host: hj::platform::Host\n"), std::string::npos) << r[3];
    EXPECT_EQ(hj::shell::assert_dash_surface(), hj::shell::dash_bridge_operations());
}

TEST_F(SelftestTest, ZoneMarksAndRuntimeLines) {
    auto o = options();
    // cleared = 2 with one failed path is reported as "2 个，删不掉 1 个".
    o.scan.cleared = 2;
    o.scan.failed = {"/opt/x.dll"};
    hj::platform::RuntimeProbe p{true, "WebKitGTK 2.1.2", "GTK 3.4.5", false, false};
    // The probe lambda captures p by reference, so the changes to p below affect later reports
    // without rebuilding o.
    o.probe = [&p] { return p; };
    auto r = hj::shell::selftest_report(o);
    EXPECT_EQ(r[4], "· 解除 Internet 标记: 2 个，删不掉 1 个");
    EXPECT_EQ(r[5], "✓ 网页视图运行库可加载（WebKitGTK 2.1.2；无显示器，GTK 3.4.5 未初始化）");

    p.display = p.toolkit_ready = true;
    EXPECT_EQ(hj::shell::selftest_report(o)[5], "✓ 网页视图运行库可加载（WebKitGTK 2.1.2；GTK 3.4.5 已初始化）");

    // A display that the toolkit cannot use: the run stops before any case is loaded.
    p.toolkit_ready = false;
    r = hj::shell::selftest_report(o);
    ASSERT_EQ(r.size(), 7u);
    EXPECT_TRUE(r[5].starts_with("✗ 自检失败: ")) << r[5];
    EXPECT_FALSE(has_prefix(r, "✓ 案卷载入"));
}

}  // namespace
