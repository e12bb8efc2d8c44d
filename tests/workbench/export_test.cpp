/*
 * Tests how a case becomes the workpaper package. package_sheets turns the case's workpapers,
 * findings, document requests and phases into four sheets of typed cells, and export_workpapers
 * writes them as an .xlsx file. Export checks all required members before writing anything,
 * replaces an existing file only once a complete package exists, does not write through links
 * found at the target, and leaves no temporary file behind on failure. package_file_name derives
 * the file name from the case's short name so that it stays inside the chosen folder.
 */
#include "workbench/package_export.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "workbench/case.hpp"

namespace fs = std::filesystem;
using hj::Json;
using namespace hj::workbench;

namespace {

const PackageSheet& sheet_named(const std::vector<PackageSheet>& sheets, const std::string& name) {
    for (const PackageSheet& s : sheets)
        if (s.name == name) return s;
    // Throwing makes a missing sheet fail the test with its name.
    throw std::runtime_error("no sheet " + name);
}

// The row whose first cell is id, as a map from heading to cell.
std::map<std::string, Json> row_of(const PackageSheet& s, const std::string& id) {
    // Rows are found by their first cell, which holds the id; at throws on an empty row.
    for (const auto& row : s.rows)
        if (row.at(0) == id) {
            std::map<std::string, Json> m;
            for (std::size_t c = 0; c < s.columns.size(); ++c) m[s.columns[c].heading] = row.at(c);
            return m;
        }
    throw std::runtime_error("no row " + id);
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TempDir {
    // The folder is named after the running test and is removed before and after use.
    fs::path dir = fs::temp_directory_path() / ("hj_export_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    TempDir() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
};

}  // namespace

TEST(PackageSheets, DemoCaseLayout) {
    const Json c = load_case();
    const auto sheets = package_sheets(c);
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(sheets[0].name, "底稿索引");
    EXPECT_EQ(sheets[1].name, "已有发现");
    EXPECT_EQ(sheets[2].name, "资料索取");
    EXPECT_EQ(sheets[3].name, "阶段与门禁");
    EXPECT_EQ(sheets[0].rows.size(), c["workpapers"].size());
    EXPECT_EQ(sheets[1].rows.size(), c["findings"].size());
    EXPECT_EQ(sheets[2].rows.size(), c["documents"].size());
    EXPECT_EQ(sheets[3].rows.size(), c["phases"].size());
    for (const auto& s : sheets)
        for (const auto& row : s.rows) EXPECT_EQ(row.size(), s.columns.size()) << s.name;

    // Sample sizes under the shipped spec, by frequency; no frequency, no size.
    const PackageSheet& index = sheets[0];
    struct Row {
        const char* id;
        Json size;
    };
    // 25, 5 and 2 are the sizes shipped for single transactions, weekly and monthly controls;
    // workpapers without a frequency get a null cell, not 0.
    const Row rows[] = {{"WP-K04", 25}, {"WP-K06", 5}, {"WP-K07", 2}, {"WP-K01", nullptr}, {"WP-A01", nullptr}};
    for (const Row& r : rows) EXPECT_EQ(row_of(index, r.id)["样本量"], r.size) << r.id;
    auto k01 = row_of(index, "WP-K01");
    EXPECT_EQ(k01["控制点"], "采购全流程现行做法");
    EXPECT_TRUE(k01["执行频率"].is_null());
    // Actual person-days are empty in the export.
    EXPECT_TRUE(k01["实际人天"].is_null());
    EXPECT_EQ(row_of(index, "WP-A02")["计划人天"], 0.5);

    // Amounts keep their type: a number stays a number, a text stays text.
    const PackageSheet& findings = sheets[1];
    EXPECT_EQ(row_of(findings, "F-01")["涉及金额(元)"], 86420000);
    EXPECT_EQ(row_of(findings, "F-05")["涉及金额(元)"], "待测算");

    auto r02 = row_of(sheets[2], "R-02");
    // Booleans become text: star gives ★ or an empty cell, and got gives 是 or 否.
    EXPECT_EQ(r02["是否★"], "★");
    EXPECT_EQ(r02["已提供"], "否");
    auto r01 = row_of(sheets[2], "R-01");
    EXPECT_EQ(r01["是否★"], "");
    EXPECT_EQ(r01["已提供"], "是");

    auto p5 = row_of(sheets[3], "P5");
    // Each task becomes a line prefixed with a middle dot, joined by newlines.
    EXPECT_EQ(p5["主要任务"], "· 编制审计报告与管理建议书\n· 项目负责人复核底稿，质量控制复核");
    EXPECT_EQ(p5["状态"], "todo");
    // Markup stays literal text.
    EXPECT_NE(row_of(sheets[3], "P0")["进入下一阶段的门槛"].get<std::string>().find("<b>"), std::string::npos);
}

TEST(PackageSheets, EmptyListsAndTasks) {
    // star is the integer 1 here, and it is still shown as ★.
    Json c = Json::parse(R"({"short": "甲", "workpapers": [], "findings": [],
        "documents": [{"id": "R-01", "cat": "c", "name": "n", "when": "w", "star": 1, "got": false}],
        "phases": [{"id": "P0", "name": "立项", "mode": "远程", "days": 5, "persondays": 2, "tasks": [], "gate": "", "state": "doing"}]})");
    const auto sheets = package_sheets(c);
    EXPECT_TRUE(sheet_named(sheets, "已有发现").rows.empty());
    // An empty list still yields its sheet with the full header of 10 columns.
    EXPECT_EQ(sheet_named(sheets, "已有发现").columns.size(), 10u);
    auto p0 = row_of(sheet_named(sheets, "阶段与门禁"), "P0");
    EXPECT_EQ(p0["主要任务"], "");
    // A numeric period stays a number.
    EXPECT_EQ(p0["周期"], 5);
    auto r01 = row_of(sheet_named(sheets, "资料索取"), "R-01");
    EXPECT_EQ(r01["是否★"], "★");
    EXPECT_EQ(r01["已提供"], "否");
}

TEST(PackageSheets, FailedSampleLookupLeavesTheCellEmpty) {
    Json c = Json::parse(R"({"short": "甲", "findings": [], "documents": [], "phases": [],
        "workpapers": [{"id": "WP-K02", "line": "流程与内控", "name": "n", "purpose": "p", "source": "s", "procedure": "pr",
                        "criteria": "c", "evidence": "L2", "auto": "人工", "days": 1, "grade": "待核实",
                        "control": "审批", "freq": ["每笔"]}]})");
    EXPECT_TRUE(row_of(package_sheets(c)[0], "WP-K02")["样本量"].is_null());
}

TEST(ExportWorkpapers, MissingMemberNamesItAndWritesNothing) {
    TempDir t;
    const Json demo = load_case();
    struct Row {
        const char* list;  // nullptr: the top level
        std::size_t index;
        const char* key;
        const char* message;
    };
    const Row rows[] = {
        {nullptr, 0, "short", "案卷 缺少成员「short」"},
        {nullptr, 0, "findings", "案卷 缺少成员「findings」"},
        {"workpapers", 3, "purpose", "底稿 WP-A04 缺少成员「purpose」"},
        {"workpapers", 40, "grade", "底稿 WP-J02 缺少成员「grade」"},
        {"findings", 1, "amount", "发现 F-02 缺少成员「amount」"},
        {"documents", 13, "got", "资料 R-14 缺少成员「got」"},
        {"phases", 3, "tasks", "阶段 P3 缺少成员「tasks」"},
        {"phases", 6, "days", "阶段 P6 缺少成员「days」"},
        {"phases", 2, "id", "第 3 个阶段 缺少成员「id」"},
    };
    const fs::path out = t.dir / "pkg.xlsx";
    for (const Row& r : rows) {
        Json c = demo;
        (r.list ? c[r.list][r.index] : c).erase(r.key);
        try {
            export_workpapers(c, out);
            ADD_FAILURE() << r.message << ": no failure";
        } catch (const MissingMember& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
        // Checking happens before anything is written: no package appears at the target.
        EXPECT_FALSE(fs::exists(out)) << r.message;
    }
    // Nor does any temporary file stay in the folder.
    EXPECT_TRUE(fs::is_empty(t.dir));
}

TEST(ExportWorkpapers, WritesReplacesAndKeepsTheOldFileOnFailure) {
    TempDir t;
    const Json demo = load_case();
    const fs::path out = t.dir / package_file_name(demo);
    EXPECT_EQ(out.filename(), "瑞禾精密内审底稿包.xlsx");
    // A file already at the target must be replaced by the new package.
    std::ofstream(out) << "old";
    EXPECT_EQ(export_workpapers(demo, out), out);
    const std::string bytes = slurp(out);
    // An .xlsx is a zip archive, which starts with PK.
    EXPECT_EQ(bytes.substr(0, 2), "PK");  // a zip container

    // A save that cannot happen fails with the path and leaves the previous package.
    Json broken = demo;
    broken["findings"][0].erase("note");
    EXPECT_THROW(export_workpapers(broken, out), MissingMember);
    // A failed check leaves the earlier package byte for byte.
    EXPECT_EQ(slurp(out), bytes);
    const fs::path nowhere = t.dir / "no_such_folder" / "pkg.xlsx";
    try {
        export_workpapers(demo, nowhere);
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        // A folder that does not exist gives an error naming the target path.
        EXPECT_NE(std::string(e.what()).find(nowhere.string()), std::string::npos) << e.what();
    }
    // A folder in the way: the rename fails, nothing is left behind.
    const fs::path folder = t.dir / "folder.xlsx";
    fs::create_directories(folder / "x");
    // The target is a folder that is not empty, so the final rename fails with runtime_error.
    EXPECT_THROW(export_workpapers(demo, folder), std::runtime_error);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(t.dir)) ++entries;
    // Only the earlier package and that folder remain; no temporary file is left.
    EXPECT_EQ(entries, 2u);  // the package and the folder
}

// In a shared folder someone may have planted links at the chosen name and at the names
// earlier versions wrote their temporary files under: none is written through.
TEST(ExportWorkpapers, LinksPlantedInTheFolderAreNeverWrittenThrough) {
    TempDir t;
    const fs::path victim = t.dir / "victim.txt";
    std::ofstream(victim) << "untouched";
    const fs::path out = t.dir / "共享内审底稿包.xlsx";
    fs::create_symlink(victim, out);
    // A second link sits at the target name plus .tmp and the process id.
    fs::create_symlink(victim, fs::path(out.string() + ".tmp" + std::to_string(::getpid())));
    EXPECT_EQ(export_workpapers(load_case(), out), out);
    EXPECT_EQ(slurp(victim), "untouched");
    // The link at the target is replaced by a regular file, and the file it pointed to keeps its
    // text.
    EXPECT_FALSE(fs::is_symlink(out));
    EXPECT_EQ(slurp(out).substr(0, 2), "PK");
}

TEST(ExportWorkpapers, FileNameCannotEscapeTheFolder) {
    struct Row {
        const char* short_name;
        const char* file;
    };
    // Slashes, backslashes and newlines in the short name each become an underscore, while dots
    // are kept, so the name cannot leave the folder.
    const Row rows[] = {{"瑞禾", "瑞禾内审底稿包.xlsx"}, {"../../etc/x", ".._.._etc_x内审底稿包.xlsx"}, {"a\\b\nc", "a_b_c内审底稿包.xlsx"}};
    for (const Row& r : rows) EXPECT_EQ(package_file_name(Json{{"short", r.short_name}}), r.file);
    // A case with no short name cannot be named and fails with MissingMember.
    EXPECT_THROW(package_file_name(Json::object()), MissingMember);
}
