/*
 * Runs the packaged self-check and writes its report. selftest_options gathers the live inputs:
 * the --case path, the layout, the executable's folder, both bridge tables, the start-up zone scan
 * and a runtime probe. run_checks appends one line per check in a fixed order: bridge surfaces,
 * zone marks, webview runtime, case load, the fixture pipeline, then view rendering. The first
 * check that throws ends the run, and selftest_report turns that exception into a ✗ line and a
 * trace. frozen_selftest joins the lines, writes selftest.txt and can echo it to standard output.
 */
#include "shell/selftest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "audit/pipeline.hpp"
#include "core/error.hpp"
#include "intake/recognise.hpp"
#include "intake/router.hpp"
#include "shell/run_dir.hpp"
#include "shell/version.hpp"
#include "workbench/views.hpp"

namespace hj::shell {

namespace fs = std::filesystem;

namespace {

// A number as its shortest text: integers as digits, fractions as the shortest text that
// reads back the same, a whole fraction keeping ".0"; anything else as "—".
std::string number_text(const Json& v) {
    if (!v.is_number()) return "—";
    // A non-finite float is named by its sign: positive gives inf and negative gives -inf. NaN is
    // neither above nor below zero, so it gives nan.
    if (v.is_number_float() && !std::isfinite(v.get<double>())) return v.get<double>() > 0 ? "inf" : (v.get<double>() < 0 ? "-inf" : "nan");
    return v.dump();
}

// The separator goes only between items: {"a","b"} joined with ", " gives "a, b", and an empty
// list gives an empty string.
std::string join(const std::vector<std::string>& items, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
    return out;
}

// Returns a reference to one static null for a non-object or an absent key, so callers can keep a
// const Json& that stays valid.
const Json& member_or_null(const Json& map, const std::string& key) {
    static const Json null;
    if (!map.is_object()) return null;
    auto it = map.find(key);
    return it == map.end() ? null : *it;
}

// When /proc/self/exe cannot be read, the current directory is used instead, and an empty path if
// that also fails.
fs::path exe_dir_of_process() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

// Lines pushed before a throw stay in out, so the report shows how far the run got.
void run_checks(const SelftestOptions& o, std::vector<std::string>& out) {
    out.push_back(std::string(kProduct) + " v" + kVersion + "  打包态自检");
    out.push_back(std::string("冻结: ") + (o.layout.packaged ? "True" : "False") + "  资源目录: " +
                  (o.layout.packaged ? o.layout.resource_dir().string() : "(源码态)"));

    // The surface check throws when a public entry is an exposed object; otherwise the count is
    // the number of operations a page can call.
    auto names = assert_api_surface(o.table);
    out.push_back("✓ JS 桥面: " + std::to_string(names.size()) + " 个方法，无可递归对象  (" + join(names, ", ") + ")");
    auto dash_names = assert_dash_surface(o.dash_table);
    out.push_back("✓ 看板 JS 桥面: " + std::to_string(dash_names.size()) + " 个方法，无可递归对象  (" +
                  join(dash_names, ", ") + ")");

    std::string marks = "· 解除 Internet 标记: " + std::to_string(o.scan.cleared) + " 个";
    if (!o.scan.failed.empty()) marks += "，删不掉 " + std::to_string(o.scan.failed.size()) + " 个";
    out.push_back(marks);

    // The probe runs here, inside the run, rather than when options are built, so an exception
    // from it is caught by selftest_report. Without a probe, a default RuntimeProbe is judged.
    platform::RuntimeProbe rt = o.probe ? o.probe() : platform::RuntimeProbe{};
    if (!rt.in_build) {
        out.push_back("· 网页视图运行库: 此构建未带（无窗口构建），不检查");
    } else {
        // Only a toolkit that fails while a display is present ends the run; with no display, an
        // uninitialised toolkit is reported rather than failed.
        if (rt.display && !rt.toolkit_ready)
            throw Error(rt.library + " 已载入，但有显示器时 " + rt.toolkit + " 无法初始化");
        out.push_back("✓ 网页视图运行库可加载（" + rt.library + "；" +
                      (rt.toolkit_ready ? rt.toolkit + " 已初始化" : "无显示器，" + rt.toolkit + " 未初始化") + "）");
    }

    const Json c = workbench::load_case(o.case_path);
    // demo holds only when the member equals Json(true); an absent member is null, so the case
    // counts as a specified one.
    const bool demo = member_or_null(c, "demo") == Json(true);
    const Json& wps = member_or_null(c, "workpapers");
    out.push_back(std::string("✓ 案卷载入: ") + (demo ? "演示案卷" : "指定案卷") + "  底稿 " +
                  std::to_string(wps.is_array() ? wps.size() : 0) + " 张");

    const fs::path fixtures = fixture_dir(o.exe_dir, o.layout.program_dir);
    const auto books = fixture_workbooks(fixtures);
    if (!books.empty()) {
        Dataset ds = audit::ingest(books, {}, &c);
        // Ledger entries typed 未识别 are the sheets that recognition could not classify.
        long long unknown = std::count_if(ds.ledger.begin(), ds.ledger.end(), [](const LedgerEntry& e) { return e.type == "未识别"; });
        out.push_back("✓ 判型: " + std::to_string(ds.ledger.size()) + " 张表，未识别 " + std::to_string(unknown) + " 张");
        auto [panels, metrics] = audit::compute(ds, c);
        const Json& baseline_member = member_or_null(c, "baseline");
        // A missing or non-object baseline becomes an empty object, so verify and the lookups
        // below always receive an object.
        const Json baseline = baseline_member.is_object() ? baseline_member : Json::object();
        RegressionRows rows = demo ? RegressionRows{} : audit::verify(metrics, baseline);
        out.push_back("✓ 自动底稿 " + std::to_string(panels.size()) + " 张");
        if (demo) {
            out.push_back("· 演示案卷：不做控制测试清单与回归比对（用 --case 指定自测案卷才跑全链路）");
        } else {
            // The control-test line gets a ✓ only when at least one panel key starts with WP-K.
            // Absent sample metrics print as —.
            long long k = std::count_if(panels.begin(), panels.end(), [](const auto& p) { return p.first.starts_with("WP-K"); });
            out.push_back(std::string(k > 0 ? "✓" : "✗") + " 控制测试清单 " + std::to_string(k) + " 张（样本 " +
                          number_text(member_or_null(metrics, "K04样本批次数")) + " 个批次 / 总体 " +
                          number_text(member_or_null(metrics, "K04批次总体数")) + " 个）");
            long long done = 0, passed = 0;
            // done counts rows that have a result, and passed counts the true ones. Results true,
            // false and none give ✗ 回归 1/2, and no rows at all give ✗ 0/0.
            for (const auto& r : rows)
                if (r.result) ++done, passed += *r.result ? 1 : 0;
            out.push_back(std::string(done > 0 && passed == done ? "✓" : "✗") + " 回归 " + std::to_string(passed) + "/" +
                          std::to_string(done));
            for (const auto& r : rows) {
                if (!r.result || *r.result) continue;
                // The case's own number keeps its written form (12 stays 12, 12.0 stays 12.0).
                const Json& expected = member_or_null(baseline, r.metric);
                const Json& actual = member_or_null(metrics, r.metric);
                // Each side prefers the number as written in the case or in the metrics, then the
                // row's own value, and prints — when it has neither.
                out.push_back("    ✗ " + r.metric + ": 基线 " + (expected.is_number() ? number_text(expected) : number_text(Json(r.baseline))) +
                              " 实测 " + (actual.is_number() ? number_text(actual) : r.computed ? number_text(Json(*r.computed)) : "—"));
            }
        }
    } else {
        // The reader and the recognition layer answer an empty input with an empty result.
        (void)intake::recognise({}, "", "");
        (void)&intake::read_all_sheets;
        // This branch reads no workbook; the next line shows the folder that fixture_workbooks
        // searched.
        out.push_back("· 无夹具，仅验模块：router / adapters 可导入 ✓");
        out.push_back("  夹具放这里可跑全链路: " + fixtures.string());
    }

    // Both views are rendered from the case in every branch, demo or not, with or without
    // fixtures.
    const std::size_t flow = workbench::render_flow(c).size();
    const std::size_t book = workbench::render_book(c).size();
    out.push_back("✓ 渲染: 流程 " + std::to_string(flow) + " B / 底稿 " + std::to_string(book) + " B");
    out.push_back("自检完成。");
}

}  // namespace

std::optional<fs::path> selftest_case_arg(const std::vector<std::string>& args) {
    // Only the first --case counts, and its value is the next argument. A trailing --case with
    // nothing after it is treated as absent.
    auto it = std::find(args.begin(), args.end(), "--case");
    if (it == args.end() || it + 1 == args.end()) return std::nullopt;
    return fs::path(*(it + 1));
}

SelftestOptions selftest_options(const std::vector<std::string>& args) {
    SelftestOptions o;
    o.case_path = selftest_case_arg(args);
    o.layout = workbench::layout();
    o.exe_dir = exe_dir_of_process();
    o.table = bridge_table();
    o.dash_table = dash_bridge_table();
    // The zone scan runs while the options are built, outside selftest_report's catch.
    o.scan = unblock::startup_scan();
    o.probe = [] { return platform::probe_runtime(); };
    return o;
}

namespace {

// The surface rule over any bridge table: the names a page gets, each an operation.
template <class Table>
std::vector<std::string> check_surface(const Table& table, const std::string& object) {
    std::vector<const typename Table::value_type*> sorted;
    for (const auto& e : table)
        if (!e.name.starts_with('_')) sorted.push_back(&e);
    // Names starting with an underscore are left out. The rest are sorted by name, so the listing
    // does not depend on table order.
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    std::vector<std::string> exposed, bad;
    for (const auto* e : sorted) {
        if (is_operation(*e))
            exposed.push_back(e->name);
        else if (const auto* obj = std::get_if<ExposedObject>(&e->member))
            bad.push_back(e->name + ": " + obj->type);
        // A plain value reaches the page as data and is neither.
    }
    // Every offending entry is named in one error, one per line.
    if (!bad.empty()) {
        std::string msg = "JS 桥对象 " + object + " 带有会被网页视图宿主递归遍历的公开成员，打包后必然卡死：";
        for (const auto& b : bad) msg += "\n  " + b;
        msg += "\n请把它们改成下划线开头";
        throw Error(msg);
    }
    return exposed;
}

}  // namespace

std::vector<std::string> assert_api_surface(const BridgeTable& table) { return check_surface(table, "Api"); }

std::vector<std::string> assert_dash_surface(const DashBridgeTable& table) { return check_surface(table, "DashApi"); }

fs::path fixture_dir(const fs::path& exe_dir, const fs::path& program_dir) {
    std::error_code ec;
    fs::path beside = exe_dir / "fixture";
    // The folder beside the executable wins only when it is a directory, and an error while
    // checking counts as not one. The fallback is returned without checking that it exists.
    if (fs::is_directory(beside, ec)) return beside;
    return program_dir / "tests" / "fixture";
}

std::vector<fs::path> fixture_workbooks(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A missing or unreadable folder sets ec in the constructor, so the list comes back empty and
    // run_checks takes its no-fixture branch. An error while advancing stops the scan with what
    // was already found.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        // .xls anywhere in the name matches, so a.xls and a.xlsx both count.
        if (it->path().filename().string().find(".xls") != std::string::npos) out.push_back(it->path());
    }
    // Sorting by native path gives ingest the same order whatever order the directory lists its
    // entries in.
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    return out;
}

std::vector<std::string> selftest_report(const SelftestOptions& opts) {
    std::vector<std::string> out;
    try {
        run_checks(opts, out);
    } catch (...) {
        auto e = std::current_exception();
        out.push_back("✗ 自检失败: " + failure_line(e));
        out.push_back(failure_trace(e));
    }
    return out;
}

fs::path frozen_selftest(const SelftestOptions& opts) {
    const std::string report = join(selftest_report(opts), "\n");
    fs::path path;
    // With a run folder in the options the report goes there; otherwise write_page puts it in the
    // process's run directory, preparing that on first use.
    if (opts.run_dir) {
        path = *opts.run_dir / "selftest.txt";
        write_file_in(*opts.run_dir, "selftest.txt", report);
    } else {
        path = write_page("selftest.txt", report);
    }
    if (opts.echo) {
        std::fwrite(report.data(), 1, report.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return path;
}

fs::path frozen_selftest(const std::vector<std::string>& args) { return frozen_selftest(selftest_options(args)); }

}  // namespace hj::shell
