/*
 * Tests how case and spec files are read and checked: load_case rereads its file on every call and
 * names the path in any failure, while JsonOnce reads once and keeps only a successful result. It
 * also covers sample_size lookup by control frequency, detect_layout and res for finding
 * resources, and the require_member, find_member and item_where helpers that build the error
 * messages. The demonstration case is then checked against every member those helpers demand. Each
 * test that touches disk gets its own TempDir, and failure_of turns a thrown std::exception into
 * its message text.
 */
#include "workbench/case.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using hj::Json;
using namespace hj::workbench;

namespace {

// A fresh folder under the system's temporary folder, removed with the fixture.
struct TempDir {
    fs::path dir;
    TempDir() {
        // The random seed and the test name keep repeated runs and different tests apart; any
        // folder left over from an earlier crash is removed before use.
        dir = fs::temp_directory_path() / ("hj_case_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
    fs::path write(const std::string& name, const std::string& text) const {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        // Binary mode writes the bytes exactly as given, and writing an existing name replaces it,
        // which the reread test relies on.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

// Returns an empty string when f does not throw, so a check against "" asserts that a failure
// happened; exceptions not derived from std::exception pass through.
std::string failure_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(LoadCase, WithoutPathGivesTheShippedDemonstrationCase) {
    const Json c = load_case();
    // With no path, load_case reads case_demo.json from the resource folder; tests run as a
    // development layout, not a packaged one.
    EXPECT_EQ(c, load_case(res("case_demo.json")));
    EXPECT_EQ(res("case_demo.json"), layout().resource_dir() / "case_demo.json");
    EXPECT_TRUE(c.at("demo").get<bool>());
    EXPECT_FALSE(layout().packaged);
}

TEST(LoadCase, FailuresNameTheFile) {
    TempDir t;
    struct Row {
        const char* name;
        const char* text;  // nullptr: the file does not exist
    };
    // Each row must fail with a message that names the path: a missing file, truncated JSON, a
    // leading UTF-8 byte-order mark, a top-level array, invalid UTF-8 and an empty file.
    const Row rows[] = {
        {"missing.json", nullptr},
        {"bad.json", "{\"client\": \"甲公司\", "},
        {"bom.json", "\xEF\xBB\xBF{\"client\": \"甲公司\"}"},
        {"array.json", "[1, 2]"},
        {"bad_utf8.json", "{\"client\": \"\xC3\x28\"}"},
        {"empty.json", ""},
    };
    for (const Row& r : rows) {
        const fs::path p = r.text ? t.write(r.name, r.text) : t.dir / r.name;
        const std::string msg = failure_of([&] { load_case(p); });
        EXPECT_NE(msg.find(p.string()), std::string::npos) << r.name << ": " << msg;
    }
    // The same text without the mark parses, and nothing is filled in.
    const Json ok = load_case(t.write("ok.json", "{\"client\": \"甲公司\"}"));
    EXPECT_EQ(ok, Json::parse(R"({"client": "甲公司"})"));
}

TEST(LoadCase, ReadsTheFileAgainOnEveryCall) {
    TempDir t;
    const fs::path p = t.write("case_x.json", R"({"client": "甲"})");
    EXPECT_EQ(load_case(p).at("client"), "甲");
    t.write("case_x.json", R"({"client": "乙"})");
    // Nothing is cached: the second read sees the new text.
    EXPECT_EQ(load_case(p).at("client"), "乙");
}

TEST(Spec, ReadOnceAndAFailedReadKeepsNothing) {
    TempDir t;
    JsonOnce once;
    int looked = 0;
    // Counts how often get asks for the location, which shows when JsonOnce retries.
    const auto locate = [&] {
        ++looked;
        return t.dir / "audit_spec.json";
    };
    // First a missing file and then malformed text both fail and leave nothing stored, so the next
    // call locates and reads again.
    EXPECT_NE(failure_of([&] { once.get(locate); }).find("audit_spec.json"), std::string::npos);
    t.write("audit_spec.json", "{not json");
    EXPECT_NE(failure_of([&] { once.get(locate); }).find("audit_spec.json"), std::string::npos);
    t.write("audit_spec.json", R"({"control_testing": {"sample_size_by_frequency": {"每笔": 30}}})");
    EXPECT_EQ(once.get(locate)["control_testing"]["sample_size_by_frequency"]["每笔"], 30);
    t.write("audit_spec.json", R"({"control_testing": {}})");
    // Once a read has succeeded, later changes to the file are ignored: the stored value still
    // holds 30.
    EXPECT_EQ(once.get(locate)["control_testing"]["sample_size_by_frequency"]["每笔"], 30);
    EXPECT_EQ(looked, 3);  // located again after each failure, never after the success
    // load_spec hands out the same object each time, not a fresh copy.
    EXPECT_EQ(&load_spec(), &load_spec());
}

TEST(Spec, ShippedValues) {
    const Json ct = control_testing_spec();
    EXPECT_EQ(ct.at("quote_required_amount").at("value"), 500000);
    EXPECT_EQ(ct.at("full_scope_ratio").at("value"), 0.01);
    // The full-scope amount is shipped as null, not as a number.
    EXPECT_TRUE(ct.at("full_scope_amount").at("value").is_null());
    EXPECT_EQ(ct.at("full_scope_workload_warn").at("value"), 40);
    EXPECT_EQ(ct.at("tolerable_deviation_rate").at("value"), 0.05);
}

TEST(SampleSize, TableDefaultAndLargest) {
    const Json no_table = Json::object();
    const Json empty_table = Json::parse(R"({"sample_size_by_frequency": {}})");
    // 每周 holds a fraction to show that sizes are truncated: 7.9 becomes 7.
    const Json table = Json::parse(R"({"sample_size_by_frequency": {"每月": 2, "每周": 7.9, "每季": 4}})");
    struct Row {
        const char* freq;
        const Json* settings;  // nullptr: the shipped spec
        long long size;
    };
    const Row rows[] = {
        {"每笔", nullptr, 25}, {"每周", nullptr, 5},     {"每月", nullptr, 2},  {"每年", nullptr, 25},
        {"每周", &no_table, 25}, {"每周", &empty_table, 25}, {"每月", &table, 2}, {"每周", &table, 7},
        {"每日", &table, 7},  // unknown: the largest, truncated
    };
    for (const Row& r : rows) EXPECT_EQ(sample_size(r.freq, r.settings), r.size) << r.freq;
}

TEST(SampleSize, FailsOnASizeThatIsNotAUsableNumber) {
    const Json text = Json::parse(R"({"sample_size_by_frequency": {"每笔": "二十五", "每月": 2}})");
    const Json huge = Json::parse(R"({"sample_size_by_frequency": {"每笔": 1e300}})");
    EXPECT_NE(failure_of([&] { sample_size("每笔", &text); }).find("每笔"), std::string::npos);
    // A frequency with a numeric entry still resolves even when another entry is text.
    EXPECT_EQ(sample_size("每月", &text), 2);
    // An unknown frequency needs the maximum over all entries, so one text entry makes it fail.
    EXPECT_NE(failure_of([&] { sample_size("每周", &text); }), "");  // the largest needs every size
    // 1e300 is a number but too large for the integer result, so it is rejected.
    EXPECT_NE(failure_of([&] { sample_size("每笔", &huge); }), "");
}

TEST(Layout, PackagedIsRecognisedByLayoutAlone) {
    TempDir t;
    const fs::path src = t.dir / "src";
    // The executable sits in a bin folder, but until the resources folder exists beside it under
    // share this is a development run whose resources are read from the source tree.
    const fs::path exe = t.write("opt/hengjian/bin/hengjian", "");
    Layout dev = detect_layout(exe, src);
    EXPECT_FALSE(dev.packaged);
    EXPECT_EQ(dev.resource_dir(), src / "resources");

    fs::create_directories(t.dir / "opt/hengjian/share/hengjian/resources");
    Layout pkg = detect_layout(exe, src);
    EXPECT_TRUE(pkg.packaged);
    EXPECT_EQ(pkg.resource_dir(), t.dir / "opt/hengjian/share/hengjian/resources");

    // The same tree with the executable outside "bin" is a development run.
    EXPECT_FALSE(detect_layout(t.write("opt/hengjian/build/hengjian", ""), src).packaged);
    // An empty executable path is also a development run.
    EXPECT_FALSE(detect_layout(fs::path(), src).packaged);
}

TEST(Res, FallsBackToTheProgramFolder) {
    EXPECT_EQ(res("audit_spec.json"), layout().resource_dir() / "audit_spec.json");
    // res uses the resource folder when the file is there and otherwise falls back to the program
    // folder.
    EXPECT_EQ(res("no_such_file.json"), layout().program_dir / "no_such_file.json");
}

TEST(RequireMember, MessagesNameWhereAndKey) {
    const Json wp = Json::parse(R"({"id": "WP-A02", "line": "关联交易", "days": "两天", "name": null})");
    EXPECT_EQ(require_member(wp, "line", "底稿 WP-A02", Kind::text), "关联交易");
    struct Row {
        const char* key;
        Kind kind;
        const char* message;
    };
    const Row rows[] = {
        {"purpose", Kind::any, "底稿 WP-A02 缺少成员「purpose」"},
        {"name", Kind::text, "底稿 WP-A02 缺少成员「name」"},  // null counts as absent
        {"days", Kind::number, "底稿 WP-A02 的成员「days」应为数字"},
        {"line", Kind::array, "底稿 WP-A02 的成员「line」应为列表"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(failure_of([&] { require_member(wp, r.key, "底稿 WP-A02", r.kind); }), r.message);
        // Every failure is a MissingMember, whatever the kind that was asked for.
        EXPECT_THROW(require_member(wp, r.key, "x", r.kind), MissingMember);
    }
    // Not a map at all: still a message, never a crash.
    EXPECT_EQ(failure_of([] { require_member(Json::array(), "client", "案卷"); }), "案卷 缺少成员「client」");
    EXPECT_EQ(find_member(Json(3), "x"), nullptr);
    EXPECT_EQ(item_where("底稿", wp, 4), "底稿 WP-A02");
    // An empty or absent id falls back to a 1-based position: index 2 reads 第 3 个阶段.
    EXPECT_EQ(item_where("阶段", Json::parse(R"({"id": ""})"), 2), "第 3 个阶段");
    EXPECT_EQ(item_where("阶段", Json(nullptr), 0), "第 1 个阶段");
}

// The demonstration case is what a new user sees first: it must carry every member that
// any operation requires, and the ids other texts refer to.
TEST(DemoCase, CarriesEveryRequiredMember) {
    const Json c = load_case();
    for (const char* key : {"client", "short", "period", "site", "source"}) require_member(c, key, "案卷", Kind::text);
    const Json& phases = require_member(c, "phases", "案卷", Kind::array);
    ASSERT_EQ(phases.size(), 7u);
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const Json& p = phases[i];
        EXPECT_EQ(p.at("id"), "P" + std::to_string(i));
        for (const char* key : {"name", "mode", "gate", "state"}) require_member(p, key, item_where("阶段", p, i), Kind::text);
        // The phase length may be a text or a number, while person-days must be a number.
        require_member(p, "days", "阶段", Kind::text_or_number);
        require_member(p, "persondays", "阶段", Kind::number);
        for (const Json& task : require_member(p, "tasks", "阶段", Kind::array)) EXPECT_TRUE(task.is_string());
    }

    const std::regex wp_id("WP-[A-Z][0-9]{2}");
    const std::set<std::string> known_lines{"关联交易", "研发与高新", "账务可靠性", "资金", "税务", "实物", "流程与内控", "内控整改"};
    std::set<std::string> ids, lines;
    const Json& wps = require_member(c, "workpapers", "案卷", Kind::array);
    EXPECT_EQ(wps.size(), 41u);
    for (std::size_t i = 0; i < wps.size(); ++i) {
        const Json& w = wps[i];
        const std::string where = item_where("底稿", w, i);
        const std::string id = require_member(w, "id", where, Kind::text);
        EXPECT_TRUE(std::regex_match(id, wp_id)) << id;
        // insert reports false for an id already seen, which flags duplicates.
        EXPECT_TRUE(ids.insert(id).second) << "duplicate " << id;
        for (const char* key : {"line", "name", "purpose", "source", "procedure", "criteria", "evidence", "auto", "grade"})
            require_member(w, key, where, Kind::text);
        require_member(w, "days", where, Kind::number);
        lines.insert(w.at("line").get<std::string>());
        // freq is optional, but when present the shipped spec must give it a sample size.
        if (find_member(w, "freq")) {
            EXPECT_NO_THROW(sample_size(w.at("freq").get<std::string>())) << id;
        }
    }
    EXPECT_EQ(lines, known_lines);
    // Ids that other texts refer to by name must be present.
    for (const char* id : {"WP-A01", "WP-A02", "WP-A03", "WP-C01", "WP-C02", "WP-C03", "WP-C04", "WP-D02", "WP-E03", "WP-E05",
                           "WP-E08", "WP-G01", "WP-G04", "WP-I01", "WP-K01", "WP-K02", "WP-K03", "WP-K04", "WP-K05", "WP-K07"})
        EXPECT_TRUE(ids.count(id)) << id;

    for (const Json& f : require_member(c, "findings", "案卷", Kind::array))
        for (const char* key : {"id", "line", "title", "amount", "severity", "grade", "wp", "note"}) require_member(f, key, "发现");

    std::set<std::string> requests;
    int starred = 0, starred_got = 0;
    for (const Json& d : require_member(c, "documents", "案卷", Kind::array)) {
        for (const char* key : {"id", "cat", "name", "when"}) require_member(d, key, "资料", Kind::text);
        requests.insert(d.at("id").get<std::string>());
        EXPECT_TRUE(std::regex_match(d.at("id").get<std::string>(), std::regex("R-[0-9]{2}")));
        const bool star = require_member(d, "star", "资料", Kind::boolean).get<bool>();
        const bool got = require_member(d, "got", "资料", Kind::boolean).get<bool>();
        starred += star;
        starred_got += star && got;
    }
    for (const char* id : {"R-02", "R-14", "R-23", "R-26"}) EXPECT_TRUE(requests.count(id)) << id;
    EXPECT_GT(starred, 0);
    // Integer form of at least 70% of starred documents received: with 10 starred, 7 received
    // passes and 6 fails.
    EXPECT_GE(starred_got * 10, starred * 7);  // P0 is done, so its gate holds

    const Json& b = require_member(c, "baseline", "案卷", Kind::object);
    for (const char* key : {"毛利率缺口", "关联方采购占比", "独立第三方采购", "采购发票行数", "关联方销售占比", "销售发票行数", "买卖价差率",
                            "加工成本率", "期间费用率", "累计主营亏损", "进项税额转出", "进项税额转出率", "资产负债表不平金额"})
        require_member(b, key, "基线", Kind::number);
    for (const Json& triple : require_member(b, "研发费用率逐年", "基线", Kind::array)) {
        ASSERT_EQ(triple.size(), 3u);
        // Only the second and third entries of each triple must be numbers; the first is not
        // checked.
        EXPECT_TRUE(triple[1].is_number() && triple[2].is_number());
    }
    // The largest-supplier share: some member other than the related-party one ends in 采购占比.
    bool supplier_share = false;
    // The supplier-share key is not known in advance, so any other number whose key ends in 采购占比
    // is accepted.
    for (const auto& [key, value] : b.items())
        supplier_share |= key != "关联方采购占比" && key.ends_with("采购占比") && value.is_number();
    EXPECT_TRUE(supplier_share);
    // The shortfall is what the spread leaves after processing, short of the expense rate.
    EXPECT_NEAR(b["期间费用率"].get<double>() - (b["买卖价差率"].get<double>() - b["加工成本率"].get<double>()),
                b["毛利率缺口"].get<double>(), 1e-9);
}

