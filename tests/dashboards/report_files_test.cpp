// Where reports go: the private temporary folder and its fallback, the probe of the
// source folder, atomic replacement, and the clean-up by age.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include "analysis_fixtures.hpp"
#include "dashboards/analysis/report_files.hpp"

namespace {

using namespace hj;
using namespace hj::test;
namespace fs = std::filesystem;

// The fixture's tmp folder is where the temporary report folder is expected; its work folder plays
// the source folder.
class ReportFiles : public TempDirTest {};

// Reads the permission bits of the path itself, with symlink_status so a link is not followed,
// masked to the rwx bits.
fs::perms mode(const fs::path& p) { return fs::symlink_status(p).permissions() & fs::perms::all; }

// The folder is tmp/策览 with mode 0700, and a later call restores 0700 after the bits were opened
// to 0777. When that name is a link, the call switches to tmp/策览-<uid>, a real directory, also
// 0700.
TEST_F(ReportFiles, TemporaryFolderIsPrivateAndNeverAPlantedLink) {
    fs::path dir = dash::temp_folder();
    EXPECT_EQ(dir, tmp / "策览");
    EXPECT_EQ(mode(dir), fs::perms::owner_all);
    fs::permissions(dir, fs::perms::all);  // loosened by someone: tightened again on use
    EXPECT_EQ(dash::temp_folder(), dir);
    EXPECT_EQ(mode(dir), fs::perms::owner_all);

    fs::remove(dir);
    fs::create_directory(work / "elsewhere");
    fs::create_directory_symlink(work / "elsewhere", dir);  // planted by another user
    fs::path own = dash::temp_folder();
    EXPECT_EQ(own, tmp / ("策览-" + std::to_string(::getuid())));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(own)));
    EXPECT_EQ(mode(own), fs::perms::owner_all);
}

// A writable source folder is used directly and its probe file does not remain. A missing source
// folder, or a probe name already taken, sends the report to the temporary folder.
TEST_F(ReportFiles, ReportFolderIsTheSourceFolderWhenWritable) {
    EXPECT_EQ(dash::out_dir(work / "a.xlsx"), work);
    EXPECT_FALSE(fs::exists(work / ".__wtest__"));
    EXPECT_EQ(dash::out_dir(work / "gone" / "a.xlsx"), tmp / "策览");
    // A probe name already taken (a link planted there) is not followed: the report goes elsewhere.
    fs::create_symlink(work / "target", work / ".__wtest__");
    EXPECT_EQ(dash::out_dir(work / "a.xlsx"), tmp / "策览");
    EXPECT_FALSE(fs::exists(work / "target"));
}

// One entry left in work after two writes means no temporary file stayed beside the page; a
// missing parent folder throws.
TEST_F(ReportFiles, AtomicWriteReplacesWholeAndLeavesNothingBehind) {
    fs::path page = work / "策览_甲.html";
    dash::write_atomic(page, "old");
    dash::write_atomic(page, "新的内容");
    EXPECT_EQ(slurp(page), "新的内容");
    EXPECT_EQ(std::distance(fs::directory_iterator(work), {}), 1);
    EXPECT_THROW(dash::write_atomic(work / "no" / "x.html", "x"), std::exception);
    // summary_path replaces the .html ending with .summary.json in the same folder.
    EXPECT_EQ(dash::summary_path(page), work / "策览_甲.summary.json");
}

TEST_F(ReportFiles, PurgeDeletesOnlyOldFilesOfTheTemporaryFolder) {
    // The return value counts deleted files; with no folder it is 0 and no folder is created.
    EXPECT_EQ(dash::purge_temp_reports(), 0) << "no folder yet: nothing to do";
    EXPECT_FALSE(fs::exists(tmp / "策览"));
    fs::path dir = dash::temp_folder();
    auto make = [&](const fs::path& p, double days_old) {
        spit(p, "x");
        // Days become seconds at 86400 each: 6.9 days is 596160 seconds, which falls under the
        // default age, while 8 days falls over it.
        std::time_t t = std::time(nullptr) - static_cast<std::time_t>(days_old * 86400);
        // Access and modification times are both set to the same moment.
        struct utimbuf times {t, t};
        ::utime(p.c_str(), &times);
    };
    make(dir / "old.html", 8);
    make(dir / "old.summary.json", 30);
    make(dir / "recent.html", 6.9);
    make(work / "source_folder_report.html", 90);
    fs::create_directory(dir / "sub");
    make(dir / "sub" / "deep.html", 90);
    // Only old.html and old.summary.json go: the file in work is outside the folder, and deep.html
    // lies inside a sub-folder.
    EXPECT_EQ(dash::purge_temp_reports(), 2);
    EXPECT_TRUE(fs::exists(dir / "recent.html"));
    EXPECT_TRUE(fs::exists(work / "source_folder_report.html"));
    EXPECT_TRUE(fs::exists(dir / "sub" / "deep.html"));
    // With 6 days, recent.html at 6.9 days is the one deletion; with 0, only the sub-folder's file
    // is left, and it stays.
    EXPECT_EQ(dash::purge_temp_reports(6), 1);
    EXPECT_EQ(dash::purge_temp_reports(0), 0) << "the sub-folder is never touched";
}

// Folders moved aside because others could write to them keep old reports and pages;
// the clean-up empties them too, deleting planted links rather than their targets.
TEST_F(ReportFiles, PurgeEmptiesFoldersMovedAsideWithoutFollowingLinks) {
    // AT_SYMLINK_NOFOLLOW ages a link itself, not its target, so crash.log reads 9 days old while
    // victim.html stays at 30.
    auto age = [](const fs::path& p, double days_old) {
        std::time_t t = std::time(nullptr) - static_cast<std::time_t>(days_old * 86400);
        struct timespec times[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    auto make = [&](const fs::path& p, double days_old) {
        spit(p, "x");
        age(p, days_old);
    };
    const std::string uid = std::to_string(::getuid());
    // old_reports and old_run hold old files and kept holds a 1-day file; stranger's suffix is not
    // a number, and linked is a link to work under a moved-aside name.
    const fs::path old_reports = tmp / "策览.loosened-1", old_run = tmp / ("hengjian-" + uid + ".loosened-12"),
                   kept = tmp / "hengjian.loosened-2", stranger = tmp / "策览.loosened-x", linked = tmp / "策览.loosened-3";
    for (const fs::path& d : {old_reports, old_run, kept, stranger}) fs::create_directories(d);
    make(old_reports / "策览_甲.html", 30);
    make(old_reports / "策览_甲.summary.json", 30);
    make(old_run / "report.html", 9);
    make(work / "victim.html", 30);
    fs::create_symlink(work / "victim.html", old_run / "crash.log");
    age(old_run / "crash.log", 9);
    make(kept / "home.html", 1);
    make(stranger / "x.html", 30);
    fs::create_directory_symlink(work, linked);

    // Four deletions: the two files in old_reports, report.html and the crash.log link itself,
    // while victim.html keeps its content.
    EXPECT_EQ(dash::purge_temp_reports(), 4);
    EXPECT_FALSE(fs::exists(old_reports)) << "emptied, the folder goes";
    EXPECT_FALSE(fs::exists(old_run));
    EXPECT_EQ(slurp(work / "victim.html"), "x");
    EXPECT_TRUE(fs::exists(kept / "home.html")) << "younger than the days given";
    EXPECT_TRUE(fs::exists(stranger / "x.html")) << "not a name the program moves folders to";
    EXPECT_TRUE(fs::is_symlink(linked)) << "a link in a moved-aside folder's place is not followed";
    EXPECT_TRUE(fs::exists(work / "victim.html"));
}

}  // namespace
