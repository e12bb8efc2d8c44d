#include "shell/dash_api.hpp"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/digest.hpp"
#include "dashboards/analysis/report_files.hpp"
#include "dashboards/front/recent.hpp"
#include "shell/app.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using hj::Json;
using hj::dash::AnalysisResult;
using hj::dash::PrecheckItem;

// A pre-check from the file name alone: "*ok*" files are analysable with 26000 rows.
hj::dash::Precheck fake_precheck(const std::vector<fs::path>& paths) {
    hj::dash::Precheck p;
    for (const auto& path : paths) {
        PrecheckItem it;
        it.file = path.filename().string();
        it.path = path.string();
        bool ok = it.file.find("ok") != std::string::npos;
        it.verdict = ok ? "ok" : "notfinance";
        it.note = ok ? "" : "这看起来不是财务报表";
        it.rows = ok ? 26000 : 5;
        p.items.push_back(it);
    }
    return p;
}

// Holds a worker's job while `hold` is set, until let_go().
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool hold = false, release = false;
    void pass() {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return !hold || release; });
    }
    void let_go() {
        std::lock_guard lock(m);
        release = true;
        cv.notify_all();
    }
};

// An analysis that writes a report beside the first file, logging two lines; it waits
// for `release` when `hold` is set, and fails or finds nothing when told to. With
// `tamper`, someone replaces the report file right after it was written.
struct FakeAnalysis {
    std::mutex m;
    std::condition_variable cv;
    bool hold = false, release = false, fail = false, nothing = false, tamper = false;
    std::vector<std::vector<fs::path>> asked;
    static constexpr const char* kPage = "<!doctype html><title>报告</title>";

    AnalysisResult operator()(const std::vector<fs::path>& paths, const hj::dash::ProgressLog& log) {
        {
            std::unique_lock lock(m);
            asked.push_back(paths);
        }
        log("读取文件（本地，不上传）…");
        {
            std::unique_lock lock(m);
            cv.wait(lock, [this] { return !hold || release; });
        }
        if (fail) throw hj::Error("读不出表头");
        if (nothing) return {};
        log("✅ 报告已生成（盈利分析）");
        fs::path report = paths.front().parent_path() / "策览_示例.html";
        hj::dash::write_atomic(report, kPage);
        if (tamper) hj::dash::write_atomic(report, "<script>hjBridge.remove_file('x')</script>");
        return {report, "销售明细", kPage};
    }
    void let_go() {
        std::lock_guard lock(m);
        release = true;
        cv.notify_all();
    }
};

class DashApiTest : public hj::test::RunDirTest {
protected:
    void SetUp() override {
        RunDirTest::SetUp();
        data = dir / "data";
        fs::create_directories(data);
        recent = dir / "share" / "recent.json";
    }
    hj::shell::DashServices services() {
        hj::shell::DashServices s;
        s.precheck = [this](const std::vector<fs::path>& p, const hj::dash::ProgressLog& log) {
            log("检查 " + p.back().filename().string() + "…");
            checking.pass();
            return fake_precheck(p);
        };
        s.analyze_many = [this](const std::vector<fs::path>& p, const hj::dash::ProgressLog& log) { return analysis(p, log); };
        s.start_page = [] { return std::string("<p>start</p>"); };
        s.recent_list = [this] { return recent; };
        return s;
    }
    // Polls the progress until the worker has finished; returns the last answer.
    Json wait_finished(hj::shell::DashApi& api, std::size_t since = 0) {
        for (int i = 0; i < 500; ++i) {
            Json p = api.analysis_progress(Json(since));
            if (p["state"] != "running") return p;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the analysis did not finish";
        return Json::object();
    }
    // Picks files and waits for their check on the worker; the state as pick_files
    // answered it before the check moved off the window's thread.
    Json picked(hj::shell::DashApi& api) {
        Json first = api.pick_files();
        if (!first.value("checking", false)) return first;
        Json p = wait_finished(api);
        EXPECT_EQ(p["job"], "precheck");
        return p["dash"];
    }
    fs::path data, recent;
    hj::platform::HeadlessHost host;
    FakeAnalysis analysis;
    Gate checking;
};

std::vector<std::string> paths_of(const Json& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f["path"]);
    return out;
}

TEST_F(DashApiTest, PickedFilesArePrecheckedTogetherWithTheListAndSurviveGoingHome) {
    hj::shell::DashApi api(host, services());
    const std::string a = (data / "sales_ok.xlsx").string(), b = (data / "names.xlsx").string(),
                      c = (data / "bank_ok.xls").string();
    host.open_answers = {{a, b}, {}, {b, c}};

    Json s = picked(api);
    EXPECT_EQ(paths_of(s["files"]), (std::vector<std::string>{a, b}));
    EXPECT_EQ(s["analyzable"], 1);
    EXPECT_EQ(s["eta"], 2);   // 26000 rows at 13000 a second
    EXPECT_EQ(s["running"], false);
    EXPECT_EQ(s["recent"], Json::array());
    EXPECT_EQ(s["files"][1]["verdict"], "notfinance");
    // Several files; the spreadsheet filter first, then all files.
    ASSERT_EQ(host.open_multiple.size(), 1u);
    EXPECT_TRUE(host.open_multiple[0]);
    ASSERT_EQ(host.open_filters[0].size(), 2u);
    EXPECT_EQ(host.open_filters[0][0].patterns, (std::vector<std::string>{"*.xlsx", "*.xls", "*.xlsm", "*.csv"}));
    EXPECT_EQ(host.open_filters[0][1].patterns, (std::vector<std::string>{"*"}));

    EXPECT_EQ(api.pick_files(), Json({{"cancel", true}}));
    // A path already listed is not added twice.
    s = picked(api);
    EXPECT_EQ(paths_of(s["files"]), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(s["analyzable"], 2);
    EXPECT_EQ(s["eta"], 4);

    s = api.remove_file(b);
    EXPECT_EQ(paths_of(s["files"]), (std::vector<std::string>{a, c}));
    EXPECT_EQ(api.remove_file("/nowhere.xlsx")["files"].size(), 2u);

    EXPECT_EQ(api.go_home(), Json({{"ok", true}}));
    EXPECT_TRUE(host.loaded.empty());   // only once the call has been answered
    host.run_posted();
    EXPECT_EQ(host.loaded.back(), hj::shell::file_url(dir / "dashboard.html"));
    EXPECT_EQ(hj::test::slurp(dir / "dashboard.html"), "<p>start</p>");
    EXPECT_EQ(paths_of(api.dash_state()["files"]), (std::vector<std::string>{a, c}));
}

TEST_F(DashApiTest, AnalysisRunsOnTheOkFilesAndShowsACopyOfTheReportOnce) {
    hj::shell::DashApi api(host, services());
    EXPECT_EQ(api.start_analysis()["msg"], "没有可以分析的文件：请先导入能识别的财务报表");
    const std::string ok = (data / "sales_ok.xlsx").string();
    host.open_answers = {{ok, (data / "names.xlsx").string()}};
    picked(api);

    analysis.hold = true;
    ASSERT_EQ(api.start_analysis(), Json({{"ok", true}}));
    // While it runs: a second start and a new pre-check are refused, the state says so.
    EXPECT_EQ(api.start_analysis()["msg"], "分析正在进行，请稍候");
    const std::size_t dialogs = host.open_multiple.size();
    EXPECT_EQ(api.pick_files()["msg"], "分析正在进行，请等它结束再导入");
    EXPECT_EQ(host.open_multiple.size(), dialogs);   // refused before any dialog
    EXPECT_EQ(api.dash_state()["running"], true);
    EXPECT_EQ(api.dash_state()["files"].size(), 2u);
    EXPECT_EQ(api.analysis_progress(Json(0))["state"], "running");
    analysis.let_go();

    Json p = wait_finished(api, 1);
    ASSERT_EQ(analysis.asked.size(), 1u);
    EXPECT_EQ(analysis.asked[0], (std::vector<fs::path>{ok}));
    EXPECT_EQ(p["state"], "done");
    EXPECT_EQ(p["lines"], Json({"✅ 报告已生成（盈利分析）"}));   // only the lines after the first
    EXPECT_EQ(p["next"], 2);
    const fs::path report = data / "策览_示例.html";
    EXPECT_EQ(p["report"], report.string());
    // The page shown is a copy inside the run directory; the first "done" shows it, once
    // that answer has gone back to the start page.
    EXPECT_TRUE(host.loaded.empty());
    host.run_posted();
    EXPECT_EQ(host.loaded.back(), hj::shell::file_url(dir / "report.html"));
    EXPECT_EQ(hj::test::slurp(dir / "report.html"), hj::test::slurp(report));
    const std::size_t loads = host.loaded.size();
    EXPECT_EQ(api.analysis_progress(Json(0))["lines"].size(), 2u);
    host.run_posted();
    EXPECT_EQ(host.loaded.size(), loads);
    // Remembered for the start page's recent cards.
    EXPECT_EQ(hj::dash::front::load_recent(recent), (std::vector<fs::path>{report}));
    EXPECT_EQ(api.dash_state()["recent"][0]["path"], report.string());
    EXPECT_EQ(api.dash_state()["running"], false);

    // The report page's exports propose the report's own name.
    host.save_answers = {std::nullopt, dir / "out.html"};
    EXPECT_EQ(api.export_html("<html>x</html>"), Json({{"cancel", true}}));
    EXPECT_EQ(api.export_html("<html>x</html>"), Json({{"ok", true}, {"path", (dir / "out.html").string()}}));
    EXPECT_EQ(hj::test::slurp(dir / "out.html"), "<html>x</html>");
    EXPECT_EQ(host.save_suggestions, (std::vector<std::string>{"策览_示例.html", "策览_示例.html"}));

    // A second analysis starts afresh.
    analysis.hold = false;
    ASSERT_EQ(api.start_analysis(), Json({{"ok", true}}));
    p = wait_finished(api);
    EXPECT_EQ(p["lines"].size(), 2u);
    host.run_posted();
    EXPECT_EQ(host.loaded.back(), hj::shell::file_url(dir / "report.html"));
    EXPECT_EQ(host.loaded.size(), loads + 1);
}

TEST_F(DashApiTest, FailedAnalysisIsAnsweredNotShown) {
    hj::shell::DashApi api(host, services());
    host.open_answers = {{(data / "sales_ok.xlsx").string()}};
    picked(api);
    for (bool fail : {true, false}) {
        analysis.fail = fail;
        analysis.nothing = !fail;
        ASSERT_EQ(api.start_analysis(), Json({{"ok", true}}));
        Json p = wait_finished(api);
        EXPECT_EQ(p["state"], "failed");
        EXPECT_EQ(p["msg"], fail ? "分析失败：读不出表头" : "这些文件都读不出内容，没有生成报告");
        EXPECT_EQ(p["report"], "");
    }
    host.run_posted();
    EXPECT_TRUE(host.loaded.empty());
    EXPECT_NE(crash_log().find("analyze_many 失败"), std::string::npos);
}

TEST_F(DashApiTest, OpenReportShowsOnlyRememberedReportsThatStillExist) {
    hj::shell::DashApi api(host, services());
    const fs::path kept = data / "策览_甲.html", gone = data / "策览_乙.html", stranger = data / "page.html";
    hj::shell::write_text(kept, "<p>甲</p>");
    hj::shell::write_text(stranger, "<script>hjBridge.export_html('x')</script>");
    hj::dash::front::remember_report(recent, gone, hj::content_digest("<p>乙</p>"));
    hj::dash::front::remember_report(recent, kept, hj::content_digest("<p>甲</p>"));

    EXPECT_EQ(api.open_report(stranger.string())["msg"], "这份报告不在最近的分析里");
    EXPECT_EQ(api.open_report(gone.string())["msg"], "报告文件已经不在了：策览_乙.html");
    host.run_posted();
    EXPECT_TRUE(host.loaded.empty());
    EXPECT_EQ(api.open_report(kept.string()), Json({{"ok", true}}));
    host.run_posted();
    EXPECT_EQ(host.loaded.back(), hj::shell::file_url(dir / "report.html"));
    EXPECT_EQ(hj::test::slurp(dir / "report.html"), "<p>甲</p>");
    host.save_answers = {std::nullopt};
    api.export_excel(Json::parse(R"([{"name":"t","headers":["a"],"rows":[["1"]]}])"));
    EXPECT_EQ(host.save_suggestions.back(), "策览_甲.xlsx");

    // Replaced after it was remembered: refused, the entry dropped, nothing shown.
    hj::shell::write_text(kept, "<script>hjBridge.remove_file('x')</script>");
    const std::size_t loads = host.loaded.size();
    const std::string why = api.open_report(kept.string())["msg"];
    EXPECT_TRUE(why.starts_with("报告「策览_甲.html」在生成之后被改动过")) << why;
    host.run_posted();
    EXPECT_EQ(host.loaded.size(), loads);
    EXPECT_EQ(hj::dash::front::load_recent(recent), (std::vector<fs::path>{gone}));
    EXPECT_EQ(hj::test::slurp(dir / "report.html"), "<p>甲</p>") << "the page on show is the one verified";
}

// The analysis' own page is what the window shows, and what the recent list vouches for,
// even when the file was replaced between its writing and the window's loading.
TEST_F(DashApiTest, TheWindowShowsThePageJustWrittenNotTheFileReadBack) {
    hj::shell::DashApi api(host, services());
    host.open_answers = {{(data / "sales_ok.xlsx").string()}};
    picked(api);
    analysis.tamper = true;
    ASSERT_EQ(api.start_analysis(), Json({{"ok", true}}));
    EXPECT_EQ(wait_finished(api)["state"], "done");
    host.run_posted();
    EXPECT_EQ(hj::test::slurp(dir / "report.html"), FakeAnalysis::kPage);
    auto entries = hj::dash::front::load_recent_entries(recent);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].digest, hj::content_digest(FakeAnalysis::kPage));
    EXPECT_NE(api.open_report((data / "策览_示例.html").string())["msg"], nullptr) << "the replaced file is refused";
}

// A large file takes seconds to check: the check runs on the worker, the window answers
// meanwhile, and what cannot be done during it is refused with a reason.
TEST_F(DashApiTest, PickedFilesAreCheckedOnTheWorkerWhileTheWindowAnswers) {
    hj::shell::DashApi api(host, services());
    const std::string first = (data / "sales_ok.xlsx").string(), big = (data / "big_ok.xlsx").string();
    host.open_answers = {{first}, {big}, {(data / "x.xlsx").string()}};
    picked(api);

    checking.hold = true;
    Json s = api.pick_files();
    EXPECT_EQ(s["checking"], true);
    EXPECT_EQ(s["running"], false);
    EXPECT_EQ(paths_of(s["files"]), (std::vector<std::string>{first})) << "the list changes once checked";
    EXPECT_EQ(api.dash_state()["checking"], true);
    const std::size_t dialogs = host.open_multiple.size();
    EXPECT_EQ(api.pick_files()["msg"], "正在检查刚选的文件，请稍候");
    EXPECT_EQ(host.open_multiple.size(), dialogs) << "refused before any dialog";
    EXPECT_EQ(api.remove_file(first)["msg"], "正在检查刚选的文件，请稍候");
    EXPECT_EQ(api.start_analysis()["msg"], "正在检查刚选的文件，请稍候");
    Json p = api.analysis_progress(Json(0));
    for (int i = 0; i < 500 && p["lines"].size() < 2; ++i) {   // the worker is held once both are out
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        p = api.analysis_progress(Json(0));
    }
    EXPECT_EQ(p["state"], "running");
    EXPECT_EQ(p["job"], "precheck");
    EXPECT_EQ(p["lines"], Json({"检查 2 个文件（只读，不改动原文件）…", "检查 big_ok.xlsx…"}));
    checking.let_go();

    p = wait_finished(api, 2);
    EXPECT_EQ(p["state"], "done");
    EXPECT_EQ(p["lines"], Json({"检查完成：2 个文件可以分析"}));
    EXPECT_EQ(paths_of(p["dash"]["files"]), (std::vector<std::string>{first, big}));
    EXPECT_EQ(p["dash"]["checking"], false);
    EXPECT_EQ(paths_of(api.dash_state()["files"]), (std::vector<std::string>{first, big}));
    host.run_posted();
    EXPECT_TRUE(host.loaded.empty()) << "a finished check loads no page";
    EXPECT_EQ(api.start_analysis(), Json({{"ok", true}}));
    EXPECT_EQ(wait_finished(api)["state"], "done");
}

TEST_F(DashApiTest, ExportExcelWritesTheWorkbookOrAnswersWhy) {
    hj::shell::DashApi api(host, services());
    const Json list = Json::parse(R"([{"name":"盈利分析-客户","headers":["客户","金额"],"rows":[["甲","1,200.50"]]},
                                       {"name":"资金链","headers":["月"],"rows":[["1月"]]}])");
    host.save_answers = {std::nullopt, dir / "表.xlsx"};
    EXPECT_EQ(api.export_excel(list), Json({{"cancel", true}}));
    EXPECT_EQ(host.save_suggestions.back(), "策览报告.xlsx");   // no report on show
    EXPECT_EQ(api.export_excel(list), Json({{"ok", true}, {"sheets", 2}, {"path", (dir / "表.xlsx").string()}}));
    EXPECT_TRUE(fs::is_regular_file(dir / "表.xlsx"));
    // No table, or a list of the wrong shape: a message, and a bad list asks no dialog.
    const std::size_t dialogs = host.save_suggestions.size();
    EXPECT_EQ(api.export_excel(Json::array())["msg"], "这个页面没有可导出的表格");
    EXPECT_EQ(api.export_excel(Json("x"))["msg"], "这个页面没有可导出的表格");
    EXPECT_EQ(host.save_suggestions.size(), dialogs);
    host.save_answers = {dir / "坏.xlsx"};
    Json bad = api.export_excel(Json::parse(R"([{"name":"x","rows":"not rows"}])"));
    EXPECT_TRUE(bad.contains("msg") && !bad["msg"].get<std::string>().empty()) << bad;
    EXPECT_FALSE(fs::exists(dir / "坏.xlsx"));
}

// Exports go to folders others may write to: a link planted at the chosen name or at a
// temporary name an earlier version used is never written through, and the exported
// name ends up a file of its own.
TEST_F(DashApiTest, ExportsNeverWriteThroughALinkPlantedBesideThem) {
    hj::shell::DashApi api(host, services());
    const fs::path shared = dir / "shared", victim = dir / "victim.txt";
    fs::create_directories(shared);
    hj::shell::write_text(victim, "untouched");
    const std::string pid = std::to_string(::getpid());
    for (const char* name : {"表.xlsx", "表.xlsx.tmp", "页.html", "页.html.part"}) {
        std::string planted = name;
        if (planted.ends_with(".tmp")) planted += pid + "-0";
        fs::create_symlink(victim, shared / planted);
    }
    host.save_answers = {shared / "表.xlsx", shared / "页.html"};
    EXPECT_EQ(api.export_excel(Json::parse(R"([{"name":"t","headers":["a"],"rows":[["1"]]}])"))["ok"], true);
    EXPECT_EQ(api.export_html("<html>页</html>")["ok"], true);
    EXPECT_EQ(hj::test::slurp(victim), "untouched");
    for (const char* name : {"表.xlsx", "页.html"}) EXPECT_FALSE(fs::is_symlink(shared / name)) << name;
    EXPECT_EQ(hj::test::slurp(shared / "页.html"), "<html>页</html>");
}

TEST_F(DashApiTest, DispatchChecksNamesAndArguments) {
    hj::shell::DashApi api(host, services());
    EXPECT_EQ(hj::shell::dispatch(api, "analysis_progress", Json::array({0}))["state"], "idle");
    EXPECT_EQ(hj::shell::dispatch(api, "analysis_progress", Json::array({"x"}))["next"], 0);
    EXPECT_EQ(hj::shell::dispatch(api, "open_folder", Json::array({(data / "a.xlsx").string()})), Json({{"ok", true}}));
    EXPECT_EQ(host.folders_shown, (std::vector<fs::path>{data}));
    struct Bad {
        const char* op;
        Json args;
        const char* message;
    };
    for (const Bad& b : std::vector<Bad>{{"dash_state", Json::array({1}), "操作 dash_state 不接受参数"},
                                         {"remove_file", Json::array({1}), "操作 remove_file 需要一个文本参数"},
                                         {"export_excel", Json::array(), "操作 export_excel 需要一个参数"},
                                         {"case_summary", Json::array(), "未知的桥接操作：case_summary"},
                                         {"pick_data", Json::array(), "未知的桥接操作：pick_data"}}) {
        try {
            hj::shell::dispatch(api, b.op, b.args);
            ADD_FAILURE() << b.op << " was not refused";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
}

// A host whose loop is the user: it imports a file, waits for its check (unless told
// not to), starts the analysis and closes the window while a job still runs.
struct ClosingHost : hj::platform::HeadlessHost {
    bool wait_for_check = true;
    void run() override {
        handler("pick_files", Json::array());
        while (wait_for_check && handler("analysis_progress", Json::array({0}))["state"] == "running")
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        handler("start_analysis", Json::array());
    }
};

TEST_F(DashApiTest, DashboardWindowOpensOnItsStartPageWithItsOwnBridge) {
    hj::platform::HeadlessHost h;
    EXPECT_EQ(hj::shell::run_dashboard(h, "", "", services()), 0);
    EXPECT_EQ(h.spec.title, "策览 · 经营看板 — 衡鉴 v" + std::string(HJ_VERSION));
    EXPECT_EQ(h.spec.url, hj::shell::file_url(dir / "dashboard.html"));
    EXPECT_EQ(h.spec.root, dir);
    EXPECT_EQ(h.spec.operations, hj::shell::dash_bridge_operations());
    EXPECT_EQ(h.spec.width, 1440);
    EXPECT_EQ(h.spec.min_width, 1080);
}

TEST_F(DashApiTest, ClosingDuringAnAnalysisEndsAtOnceWithoutAReport) {
    EXPECT_EXIT(
        {
            ClosingHost h;
            h.open_answers = {{(data / "sales_ok.xlsx").string()}};
            analysis.hold = true;   // never released: the analysis outlives the window
            hj::shell::run_dashboard(h, "", "", services());
            std::exit(3);   // not reached: the window's end ends the process
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(data / "策览_示例.html"));
    EXPECT_NE(crash_log().find("窗口在分析途中关闭"), std::string::npos);
}

TEST_F(DashApiTest, ClosingDuringACheckEndsAtOnce) {
    EXPECT_EXIT(
        {
            ClosingHost h;
            h.wait_for_check = false;
            h.open_answers = {{(data / "sales_ok.xlsx").string()}};
            checking.hold = true;   // never released: the check outlives the window
            hj::shell::run_dashboard(h, "", "", services());
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(crash_log().find("窗口在检查文件途中关闭"), std::string::npos);
}

TEST(ReportWrites, ClosedWritesRefuseAndLeaveNothing) {
    char tmpl[] = "/tmp/hj-gate-XXXXXX";
    const fs::path d = ::mkdtemp(tmpl);
    EXPECT_EXIT(
        {
            hj::dash::write_atomic(d / "before.html", "x");
            hj::dash::close_report_writes();
            try {
                hj::dash::write_atomic(d / "after.html", "x");
            } catch (const hj::Error&) {
                std::exit(fs::exists(d / "after.html") || fs::exists(d / "after.html.part") ? 4 : 7);
            }
            std::exit(5);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_TRUE(fs::exists(d / "before.html"));
    fs::remove_all(d);
}

}  // namespace
