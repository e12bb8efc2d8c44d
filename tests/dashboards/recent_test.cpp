// The recent-analyses list: where it lives, how it survives damage, its order and length,
// and the cards built from the summaries beside the reports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "analysis_fixtures.hpp"
#include "core/digest.hpp"
#include "dashboards/analysis/report_files.hpp"
#include "dashboards/front/recent.hpp"

namespace {

using namespace hj;
using namespace hj::test;
namespace fs = std::filesystem;
namespace front = hj::dash::front;

// Keeps the list in a data folder under work, with the same hengjian/recent.json layout that
// recent_list_path gives; report writes a minimal page and returns its path.
class Recent : public TempDirTest {
protected:
    fs::path list() const { return work / "data" / "hengjian" / "recent.json"; }
    fs::path report(const std::string& name) const {
        fs::path p = work / name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when the path is returned.
        std::ofstream(p) << "<html></html>";
        return p;
    }
};

// Sets an environment variable for one scope.
class EnvVar {
public:
    // Saves any earlier value before changing it; a null value unsets the variable.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) saved_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Puts the saved value back, or unsets the variable if it had none.
    ~EnvVar() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Not copied: the name must outlive this object, as the literals used here do.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(RecentListPath, DataHomeHonouredWhenAbsoluteElseHomeShare) {
    EnvVar home("HOME", "/home/甲");
    {
        EnvVar xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(front::recent_list_path(), fs::path("/srv/data/hengjian/recent.json"));
    }
    // Unset, empty and relative values all fall back to HOME.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        EnvVar xdg("XDG_DATA_HOME", value);
        EXPECT_EQ(front::recent_list_path(), fs::path("/home/甲/.local/share/hengjian/recent.json"));
    }
}

TEST_F(Recent, MostRecentFirstWithoutRepeatsAndAtMostTwelve) {
    EXPECT_TRUE(front::load_recent(list()).empty()) << "no list yet";
    // Fourteen reports, r1 first; only the twelve newest, r14 down to r3, stay.
    for (int i = 1; i <= 14; ++i) front::remember_report(list(), work / ("r" + std::to_string(i) + ".html"), "d");
    front::remember_report(list(), work / "r5.html", "d");  // made again: moves to the head
    // Expected order: r5, then r14 down to r6, then r4 and r3.
    std::vector<fs::path> got = front::load_recent(list());
    ASSERT_EQ(got.size(), front::RECENT_MAX);
    EXPECT_EQ(got[0], work / "r5.html");
    EXPECT_EQ(got[1], work / "r14.html");
    EXPECT_EQ(got[10], work / "r4.html");
    EXPECT_EQ(got[11], work / "r3.html") << "r5 moved, so nothing more fell off the end";
    EXPECT_EQ(std::count(got.begin(), got.end(), work / "r5.html"), 1);
    // Written whole: only the list in its folder, no temporary file left.
    EXPECT_EQ(std::distance(fs::directory_iterator(list().parent_path()), {}), 1);
}

TEST_F(Recent, DamagedListIsIgnoredAndReplacedOnTheNextReport) {
    fs::create_directories(list().parent_path());
    // Invalid JSON, an object instead of a list, a list with bad entries around a good one, and an
    // empty file.
    for (const char* damaged : {"{not json", "{\"reports\": 1}", "[1, null, \"\", \"/x/a.html\"]", ""}) {
        std::ofstream(list()) << damaged;
        std::vector<fs::path> got = front::load_recent(list());
        if (std::string(damaged).find("/x/a.html") != std::string::npos) {
            EXPECT_EQ(got, std::vector<fs::path>{"/x/a.html"}) << "good entries of a list are kept";
        } else {
            EXPECT_TRUE(got.empty()) << damaged;
        }
    }
    // Bytes that are not valid UTF-8; the next remember_report writes a fresh list over them.
    std::ofstream(list()) << "\xff\xfe garbage";
    front::remember_report(list(), work / "new.html", "d");
    EXPECT_EQ(front::load_recent(list()), std::vector<fs::path>{work / "new.html"});
}

TEST_F(Recent, UnwritableListIsNotFatal) {
    // A file named data blocks the folder the list needs.
    std::ofstream(work / "data") << "a file where the folder should be";
    EXPECT_NO_THROW(front::remember_report(list(), work / "a.html", "d"));
    EXPECT_TRUE(front::load_recent(list()).empty());
}

// A report is shown again only while its file holds the page as written: the window gives
// every page it shows the bridge, and a report sits where others may write.
TEST_F(Recent, RememberedReportIsReadOnlyWhileItHoldsWhatWasWritten) {
    const std::string page = "<html>报告</html>";
    fs::path kept = work / "策览_甲.html", changed = work / "策览_乙.html", linked = work / "策览_丙.html",
             gone = work / "策览_丁.html", older = work / "策览_戊.html";
    for (const fs::path& p : {kept, changed, older}) dash::write_atomic(p, page);
    // The link points at a file whose content matches the digest, yet it is refused below.
    fs::create_symlink(kept, linked);
    // Remembered in this order, so kept ends up at the head and older at the end; older gets an
    // empty digest.
    for (const fs::path& p : {older, gone, linked, changed, kept})
        front::remember_report(list(), p, p == older ? "" : content_digest(page));
    // Rewritten after it was remembered, so its content no longer matches the digest.
    dash::write_atomic(changed, "<script>hjBridge.remove_file('x')</script>");

    std::vector<front::RecentEntry> entries = front::load_recent_entries(list());
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].report, kept);
    EXPECT_EQ(entries[0].digest, content_digest(page));
    struct Case {
        std::size_t entry;
        bool shown, changed;
        const char* refusal;  // how the message starts
    } cases[] = {
        {0, true, false, ""},
        {1, false, true, "报告「策览_乙.html」在生成之后被改动过"},
        {2, false, true, "报告「策览_丙.html」已不是本软件写出的文件"},
        {3, false, false, "报告文件已经不在了：策览_丁.html"},
        {4, false, true, "报告「策览_戊.html」在生成之后被改动过（或是旧版本留下的记录）"},
    };
    // An empty prefix matches any refusal, so for the shown entry only the page and the changed
    // flag are really checked.
    for (const Case& c : cases) {
        front::VerifiedPage v = front::read_remembered(entries[c.entry]);
        EXPECT_EQ(v.page.has_value(), c.shown) << c.entry;
        if (c.shown) {
            EXPECT_EQ(*v.page, page);
        }
        EXPECT_EQ(v.changed, c.changed) << c.entry;
        EXPECT_TRUE(v.refusal.starts_with(c.refusal)) << v.refusal;
    }
    // Only the changed report leaves the list; the others keep their order.
    front::forget_report(list(), changed);
    EXPECT_EQ(front::load_recent(list()), (std::vector<fs::path>{kept, linked, gone, older}));
    // A list of an older version (bare paths) still gives its cards, without digests.
    std::ofstream(list()) << "[\"/x/a.html\", {\"path\": \"/x/b.html\", \"digest\": \"sha256:00\"}]";
    entries = front::load_recent_entries(list());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].digest, "");
    EXPECT_EQ(entries[1].digest, "sha256:00");
}

TEST_F(Recent, CardsFromSummariesAndGoneReportsDropped) {
    fs::path full = report("策览_甲公司.html");
    // The summary sits next to the report at summary_path; values come as strings or numbers, and
    // five figures are given.
    dash::write_atomic(dash::summary_path(full), R"({
      "report": "x", "company": "甲公司<b>", "tabs": ["总览驾驶舱", "销售毛利"], "types": ["销售明细"],
      "unused": [], "at": "2026-12-16 09:30",
      "kpi": [{"label": "营业收入", "value": "1,234.5", "unit": "万元", "tone": "blue"},
              {"label": "毛利率", "value": 23.5, "unit": "%", "tone": "warn"},
              {"label": "亏损单占比", "value": 4, "unit": "%", "tone": "bad"},
              {"label": "应收超期", "value": "12.0", "unit": "万元", "tone": "bad"},
              {"label": "库存占款", "value": "3.0", "unit": "万元", "tone": "warn"}]})");
    fs::path bare = report("策览_识别结果.html");  // the recognition page has no summary
    fs::path damaged = report("策览_乙.html");
    // Cut off mid-object, so this summary cannot be read.
    std::ofstream(dash::summary_path(damaged)) << "{\"company\": ";
    fs::path gone = work / "策览_丙.html";
    // A summary whose report was never written.
    dash::write_atomic(dash::summary_path(gone), R"({"company": "丙"})");

    // gone is dropped, and the other three keep the order given.
    Json cards = front::recent_cards({full, gone, bare, damaged});
    ASSERT_EQ(cards.size(), 3u) << cards.dump();
    const Json& c = cards[0];
    EXPECT_EQ(c["path"], full.string());
    EXPECT_EQ(c["company"], "甲公司<b>") << "kept as text; the page shows it as text";
    EXPECT_EQ(c["tabs"], Json::parse(R"(["总览驾驶舱", "销售毛利"])"));
    // Five figures in the summary, four on the card.
    EXPECT_EQ(c["figures"].size(), 4u);
    // The value and the unit are joined by a space.
    EXPECT_EQ(c["figures"][0], Json::parse(R"({"label": "营业收入", "value": "1,234.5 万元"})"));
    // 23.5 is shown with no decimals.
    EXPECT_EQ(c["figures"][1]["value"], "24 %") << "a number as the key-figure card shows it";
    EXPECT_EQ(c["time"], "2026-12-16 09:30");

    // Cards 1 and 2 are the bare report and the one with the damaged summary: the file name stands
    // in for the company, and both lists stay empty.
    for (int i : {1, 2}) {
        const Json& b = cards[i];
        EXPECT_EQ(b["company"], fs::path(b["path"].get<std::string>()).filename().string());
        EXPECT_TRUE(b["tabs"].empty());
        EXPECT_TRUE(b["figures"].empty());
        EXPECT_EQ(b["time"].get<std::string>().size(), 16u) << "the file's own time";
    }
}

}  // namespace
