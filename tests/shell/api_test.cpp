/*
 * Drives the shell's bridge Api through dispatch, with a headless host whose dialog answers are
 * scripted in order and fake services that record what they receive. Each test starts from the
 * case load_case gives for no path, the demo case here; pick_case and pick_data consume
 * host.open_answers one per dialog, exports consume host.save_answers, and an empty answer list
 * acts as a cancelled dialog. A failing operation answers ok false with the error text and writes
 * the operation name and a traceback to the crash log. dispatch itself throws hj::Error only for
 * an unknown operation or misfit arguments.
 */
#include "shell/api.hpp"

#include "audit/summary.hpp"

#include <algorithm>
#include <map>

#include "core/error.hpp"
#include "shell/home_page.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using hj::Json;

// The counts here feed the expected summary: 3 workpapers, 4 findings of which 2 count as pending,
// 2 documents and 3 + 5 = 8 person-days; "demo": true makes a data load skip verification.
Json demo_case() {
    return Json::parse(R"({
      "client": "示例制造有限公司", "short": "示例制造", "period": "2024年度", "site": "苏州",
      "source": "内审章程", "demo": true,
      "phases": [{"id": "P1", "persondays": 3}, {"id": "P2", "persondays": 5}],
      "workpapers": [{"id": "WP-A01"}, {"id": "WP-A02"}, {"id": "WP-K04"}],
      "findings": [{"grade": "待核实"}, {"grade": "已确认"}, {"grade": "方向性判断"}, {"grade": "线索"}],
      "documents": [{"id": "D1"}, {"id": "D2"}],
      "baseline": {"关联方采购占比": 0.25}
    })");
}

// Three tables are touched but payroll stays empty and is left out of the listed tables; the
// ledger has three rows, and that count, the empty one included, is what the summary reports as
// sheets.
hj::Dataset two_types() {
    hj::Dataset ds;
    ds.table_for("发票明细").resize(3);
    ds.table_for("工资表");   // met but empty: not listed
    ds.table_for("银行对账单").resize(12);
    ds.ledger = {{"a.xlsx", "发票", "发票明细", 3, "0.90", ""}, {"a.xlsx", "空", "未识别", 0, "", ""},
                 {"b.xls", "流水", "银行对账单", 12, "0.80", ""}};
    return ds;
}

// Services that record what they were given; failures are switched on per test.
struct Fakes {
    std::vector<std::vector<fs::path>> ingested;
    std::vector<std::string> progress_seen;
    Json verified_baseline;
    bool compute_fails = false;
    bool ingest_fails = false;
    std::map<std::string, Json> case_files;
    std::vector<std::pair<Json, fs::path>> exported;

    hj::shell::Services make() {
        hj::shell::Services s;
        // No path gives the demo case; an unknown path throws the same error an unreadable file
        // would, which is how "/cases/broken.json" fails.
        s.load_case = [this](const std::optional<fs::path>& p) -> Json {
            if (!p) return demo_case();
            auto it = case_files.find(p->string());
            if (it == case_files.end()) throw hj::Error("案卷文件不是有效的 JSON：" + p->string());
            return it->second;
        };
        // Emits one progress line, which the tests expect to find in the crash log verbatim.
        s.ingest = [this](const std::vector<fs::path>& paths, const std::function<void(const std::string&)>& progress,
                          const Json&) {
            if (ingest_fails) throw hj::Error("读不出文件");
            ingested.push_back(paths);
            progress("[载入] a.xlsx / 发票 → 发票明细 3 行");
            return two_types();
        };
        s.compute = [this](const hj::Dataset&, const Json&) -> std::pair<hj::Panels, hj::Metrics> {
            if (compute_fails) throw hj::Error("算不出");
            // Two panels, which the summary reports as autowp 2 after a load.
            return {hj::Panels{{"WP-A01", {}}, {"WP-K07", {}}}, Json{{"关联方采购占比", 0.25}}};
        };
        s.verify = [this](const hj::Metrics&, const Json& baseline) {
            verified_baseline = baseline;
            // One passed, one failed and one undecided row: only decided rows count, so the
            // summary shows 1 passed of 2.
            return hj::RegressionRows{{"a", 1, 1, true}, {"b", 2, 3, false}, {"c", 3, std::nullopt, std::nullopt}};
        };
        s.render_flow = [](const Json& c, const hj::Dataset* ds, const hj::RegressionRows& rows) {
            // The output encodes the client, whether a dataset was passed and the row count, so a
            // test can read back what render_flow received.
            return "flow " + c["client"].get<std::string>() + " " + (ds ? "data" : "nodata") + " " + std::to_string(rows.size());
        };
        s.render_book = [](const Json&, const hj::Panels& p) { return "book " + std::to_string(p.size()); };
        s.export_workpapers = [this](const Json& c, const fs::path& p) { exported.emplace_back(c, p); };
        return s;
    }
};

class Bridge : public hj::test::RunDirTest {
protected:
    void SetUp() override {
        RunDirTest::SetUp();
        api = std::make_unique<hj::shell::Api>(host, fakes.make());
    }
    // Goes through dispatch, so argument checks apply exactly as for any bridge call; the default
    // is no arguments.
    Json call(const std::string& op, Json args = Json::array()) { return hj::shell::dispatch(*api, op, args); }

    hj::platform::HeadlessHost host;
    Fakes fakes;
    std::unique_ptr<hj::shell::Api> api;
};

TEST_F(Bridge, SummaryHasTheSixteenKeysInOrder) {
    Json s = call("case_summary");
    std::vector<std::string> keys;
    // Keys are collected in iteration order, so the summary is checked for its key order as well
    // as its values.
    for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"client", "period", "demo", "site", "source", "wps", "findings", "docs",
                                              "pending", "persondays", "loaded", "sheets", "tables", "autowp",
                                              "verify_pass", "verify_total"}));
    EXPECT_EQ(s, Json::parse(R"({"client":"示例制造有限公司","period":"2024年度","demo":true,"site":"苏州",
        "source":"内审章程","wps":3,"findings":4,"docs":2,"pending":2,"persondays":8,"loaded":false,"sheets":0,
        "tables":"","autowp":0,"verify_pass":0,"verify_total":0})"));
}

TEST_F(Bridge, PickCaseRefusesACaseThePagesCannotRead) {
    Json before = call("case_summary");
    struct Case {
        const char* what;
        std::function<void(Json&)> spoil;
    } cases[] = {
        {"no client", [](Json& c) { c.erase("client"); }},
        {"no phases", [](Json& c) { c.erase("phases"); }},
        {"findings not a list", [](Json& c) { c["findings"] = "x"; }},
        {"finding without grade", [](Json& c) { c["findings"][1].erase("grade"); }},
        {"persondays not a number", [](Json& c) { c["phases"][0]["persondays"] = "三"; }},
    };
    for (const auto& c : cases) {
        Json spoiled = demo_case();
        // Each spoiled case also gets a new client name, so if it were accepted the summary would
        // differ from the one before.
        spoiled["client"] = "不该出现";
        c.spoil(spoiled);
        fakes.case_files["/cases/bad.json"] = spoiled;
        host.open_answers = {{"/cases/bad.json"}};
        EXPECT_EQ(call("pick_case"), before) << c.what;
    }
    // Fractional person-days are fine and summed as a fraction.
    Json frac = demo_case();
    frac["phases"][1]["persondays"] = 2.5;
    fakes.case_files["/cases/frac.json"] = frac;
    host.open_answers = {{"/cases/frac.json"}};
    // 3 + 2.5 = 5.5: person-days are summed as fractions, not truncated.
    EXPECT_EQ(call("pick_case")["persondays"], 5.5);
}

TEST_F(Bridge, DataLoadOnTheDemoCaseComputesButDoesNotVerify) {
    host.open_answers = {{"/data/发票.xlsx", "/data/流水.xls"}};
    Json r = call("pick_data");
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["loaded"], true);
    // sheets 3 is the ledger length, counting the empty sheet; autowp 2 is the two panels compute
    // returns.
    EXPECT_EQ(r["sheets"], 3);
    EXPECT_EQ(r["tables"], "发票明细 3 行\u3000银行对账单 12 行");
    EXPECT_EQ(r["autowp"], 2);
    EXPECT_EQ(r["verify_total"], 0);
    // The demo case is not verified, so the fake verify never ran and its recorded baseline is
    // still null.
    EXPECT_TRUE(fakes.verified_baseline.is_null());
    EXPECT_EQ(fakes.ingested.at(0), (std::vector<fs::path>{"/data/发票.xlsx", "/data/流水.xls"}));
    EXPECT_TRUE(host.open_multiple.at(0));
    ASSERT_EQ(host.open_filters.at(0).size(), 2u);
    EXPECT_EQ(host.open_filters[0][0].label, "Excel 文件 (*.xlsx;*.xls;*.xlsm;*.csv)");
    EXPECT_EQ(host.open_filters[0][1].label, "所有文件 (*.*)");
    // The progress line went to the crash log without a trace.
    EXPECT_EQ(crash_log(), "[载入] a.xlsx / 发票 → 发票明细 3 行\n");
}

TEST_F(Bridge, DataLoadOnARealCaseVerifiesAndCountsOnlyDecidedRows) {
    Json real = demo_case();
    real.erase("demo");
    fakes.case_files["/cases/case_real.json"] = real;
    // Answers are used in order: the first for the case dialog, the second for the data dialog, so
    // open_filters[0] below belongs to the single-choice case dialog.
    host.open_answers = {{"/cases/case_real.json"}, {"/data/a.xlsx"}};
    call("pick_case");
    Json r = call("pick_data");
    EXPECT_EQ(fakes.verified_baseline, real["baseline"]);
    EXPECT_EQ(r["verify_pass"], 1);
    // The undecided row is left out of the total.
    EXPECT_EQ(r["verify_total"], 2);
    EXPECT_EQ(host.open_filters.at(0).at(0).label, "案卷文件 (*.json)");
    EXPECT_FALSE(host.open_multiple.at(0));
}

TEST_F(Bridge, CancelledAndFailedLoads) {
    // No answers queued, so the dialog counts as cancelled and no ok key appears.
    Json cancel = call("pick_data");
    EXPECT_EQ(cancel["cancel"], true);
    EXPECT_FALSE(cancel.contains("ok"));
    EXPECT_EQ(cancel["loaded"], false);

    // A failure after ingest keeps the dataset it stored and answers the message.
    fakes.compute_fails = true;
    host.open_answers = {{"/data/a.xlsx"}};
    Json failed = call("pick_data");
    EXPECT_EQ(failed["ok"], false);
    EXPECT_EQ(failed["msg"], "算不出");
    EXPECT_EQ(failed["loaded"], true);
    EXPECT_EQ(failed["autowp"], 0);
    EXPECT_NE(crash_log().find("pick_data 失败\nTraceback:\n"), std::string::npos);
    EXPECT_NE(crash_log().find("hj::Error: 算不出\n"), std::string::npos);

    Json cleared = call("clear_data");
    // Clearing drops the dataset; the answer equals the summary of the demo case with no data and
    // no rows.
    EXPECT_EQ(cleared, hj::audit::case_summary(demo_case(), nullptr, {}, {}));
}

TEST_F(Bridge, PickCaseKeepsThePreviousCaseOnCancelBadFileOrUnreadableCase) {
    Json before = call("case_summary");
    EXPECT_EQ(call("pick_case"), before);   // cancelled
    // Not among case_files, so load_case throws and the failure is logged while the previous case
    // stays.
    host.open_answers = {{"/cases/broken.json"}};
    EXPECT_EQ(call("pick_case"), before);
    EXPECT_NE(crash_log().find("pick_case 失败\n"), std::string::npos);
    Json no_client = demo_case();
    no_client.erase("client");
    fakes.case_files["/cases/case_x.json"] = no_client;
    host.open_answers = {{"/cases/case_x.json"}};
    EXPECT_EQ(call("pick_case"), before);

    Json other = demo_case();
    other["client"] = "另一家公司";
    fakes.case_files["/cases/case_y.json"] = other;
    host.open_answers = {{"/cases/case_y.json"}};
    EXPECT_EQ(call("pick_case")["client"], "另一家公司");
}

TEST_F(Bridge, OpenViewWritesTheViewAndLoadsIt) {
    struct Case {
        std::string name, file, content;
    } cases[] = {{"book", "view_book.html", "book 0"},
                 {"flow", "view_flow.html", "flow 示例制造有限公司 nodata 0"},
                 {"", "view_flow.html", "flow 示例制造有限公司 nodata 0"},
                 {"Book", "view_flow.html", "flow 示例制造有限公司 nodata 0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(call("open_view", Json::array({c.name})), Json({{"ok", true}})) << c.name;
        EXPECT_EQ(hj::test::slurp(dir / c.file), c.content);
        EXPECT_EQ(host.loaded.back(), hj::shell::file_url(dir / c.file));
    }
}

TEST_F(Bridge, OpenViewFailureKeepsThePageAndNamesTheView) {
    hj::shell::Services s = fakes.make();
    s.render_book = [](const Json&, const hj::Panels&) -> std::string { throw hj::Error("底稿 WP-A02 缺少成员「purpose」"); };
    // The Api is rebuilt with a render_book that throws, so the view fails after the fixture's Api
    // was set up.
    api = std::make_unique<hj::shell::Api>(host, s);
    std::size_t loads = host.loaded.size();
    Json r = call("open_view", Json::array({"book"}));
    EXPECT_EQ(r, Json({{"ok", false}, {"msg", "底稿 WP-A02 缺少成员「purpose」"}}));
    EXPECT_EQ(host.loaded.size(), loads);
    // rfind at position 0 checks that the crash log starts with this line.
    EXPECT_EQ(crash_log().rfind("open_view(book) 失败\n", 0), 0u);
}

TEST_F(Bridge, GoHomeRewritesTheHomePage) {
    EXPECT_EQ(call("go_home"), Json({{"ok", true}}));
    EXPECT_EQ(hj::test::slurp(dir / "home.html"), hj::shell::home_html());
    EXPECT_EQ(host.loaded.back(), hj::shell::file_url(dir / "home.html"));
}

TEST_F(Bridge, ExportHtmlSavesTheGivenTextWhereTheUserChose) {
    // No save answer queued, so the dialog is cancelled but its suggested name is still recorded.
    EXPECT_EQ(call("export_html", Json::array({"<p>x</p>"})), Json({{"cancel", true}}));
    EXPECT_EQ(host.save_suggestions.at(0), "内审报告.html");
    fs::path target = dir / "报告 副本.html";
    host.save_answers = {target};
    Json r = call("export_html", Json::array({"<p>内审</p>"}));
    EXPECT_EQ(r, Json({{"ok", true}, {"path", target.string()}}));
    EXPECT_EQ(hj::test::slurp(target), "<p>内审</p>");
    // The parent folder does not exist, so the write fails and answers a message rather than
    // throwing out of dispatch.
    host.save_answers = {dir / "missing" / "x.html"};
    r = call("export_html", Json::array({"x"}));
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(r["msg"].get<std::string>().find("无法写入文件"), std::string::npos);
    EXPECT_NE(crash_log().find("export_html 失败\n"), std::string::npos);
}

TEST_F(Bridge, ExportWorkpapersNamesThePackageAfterTheCase) {
    EXPECT_EQ(call("export_workpapers"), Json({{"cancel", true}}));
    // The suggested name is built from the case's "short" field.
    EXPECT_EQ(host.save_suggestions.at(0), "示例制造内审底稿包.xlsx");
    host.save_answers = {dir / "p.xlsx"};
    EXPECT_EQ(call("export_workpapers"), Json({{"ok", true}, {"path", (dir / "p.xlsx").string()}}));
    EXPECT_EQ(fakes.exported.at(0).second, dir / "p.xlsx");

    Json no_short = demo_case();
    no_short.erase("short");
    fakes.case_files["/c.json"] = no_short;
    host.open_answers = {{"/c.json"}};
    call("pick_case");
    Json r = call("export_workpapers");
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["msg"], "案卷 缺少成员「short」");
    // Still 2, one from each earlier export call: the failed one opened no dialog.
    EXPECT_EQ(host.save_suggestions.size(), 2u);   // no dialog for a case that cannot be named
    EXPECT_NE(crash_log().find("export_workpapers 失败\n"), std::string::npos);
}

TEST_F(Bridge, FoldersQuitAndAlwaysOk) {
    EXPECT_EQ(call("open_run_dir"), Json({{"ok", true}}));
    EXPECT_EQ(host.folders_shown.back(), dir);
    fs::create_directory(dir / "sub");
    call("open_folder", Json::array({(dir / "sub").string()}));
    EXPECT_EQ(host.folders_shown.back(), dir / "sub");
    // Given a file path, the folder holding it is shown.
    call("open_folder", Json::array({(dir / "sub" / "report.html").string()}));
    EXPECT_EQ(host.folders_shown.back(), dir / "sub");

    EXPECT_EQ(call("quit_app"), Json({{"ok", true}}));
    EXPECT_TRUE(host.destroyed);
    // quit_app asks the host to close the window after a delay count of 100.
    EXPECT_EQ(host.destroy_delay.count(), 100);
}

TEST_F(Bridge, UnknownOperationsAndMisfitArgumentsAreRejected) {
    EXPECT_THROW(call("delete_everything"), hj::Error);
    EXPECT_THROW(call("open_view"), hj::Error);
    EXPECT_THROW(call("open_view", Json::array({1})), hj::Error);
    EXPECT_THROW(call("case_summary", Json::array({"x"})), hj::Error);
    // Eleven operations, kept in sorted order.
    EXPECT_EQ(hj::shell::bridge_operations().size(), 11u);
    EXPECT_TRUE(std::is_sorted(hj::shell::bridge_operations().begin(), hj::shell::bridge_operations().end()));
    // Every listed operation is dispatched.
    for (const auto& op : hj::shell::bridge_operations()) {
        // The three operations that need a text argument get "x"; with no dialog answers queued,
        // the exports simply cancel.
        Json args = (op == "open_view" || op == "export_html" || op == "open_folder") ? Json::array({"x"}) : Json::array();
        EXPECT_NO_THROW(call(op, args)) << op;
    }
}

TEST(HomePage, VersionFilledAndFixedTextsPresent) {
    std::string page = hj::shell::home_html();
    // Both placeholders must have been replaced when the page was built.
    EXPECT_EQ(page.find("@VERSION@"), std::string::npos);
    EXPECT_EQ(page.find("@MAKER@"), std::string::npos);
    for (const char* t : {"<html lang=\"zh-CN\">", "<title>衡鉴</title>", ">v2.0.1<", "· 衡鉴 v2.0.1<",
                          "驻场内审工作台 · 全程本机运行，案卷与底稿一个字节都不上传", "桥接未就绪 —— 请在「衡鉴」软件里打开"})
        EXPECT_NE(page.find(t), std::string::npos) << t;
}

}  // namespace
