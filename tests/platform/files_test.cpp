// The link-safe writer every write path goes through, and the clean-up of old entries:
// links planted at the target's name or at any temporary name are never written
// through, nothing half-written is ever seen, links are deleted rather than followed.
#include "platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <fstream>
#include <iterator>

#include "core/error.hpp"

namespace {

namespace fs = std::filesystem;
namespace platform = hj::platform;

// Reads the whole file as raw bytes; a path that cannot be opened reads as the empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets a fresh private folder holding "victims", files that must never be written to,
// and "shared", which stands for a folder others may write into; TearDown removes it all.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array
        // rather than a string literal.
        char tmpl[] = "/tmp/hj-files-XXXXXX";
        dir = ::mkdtemp(tmpl);
        victims = dir / "victims";
        fs::create_directory(victims);
        fs::create_directory(dir / "shared");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Writes the marker text first, so any later write through a link pointing here shows up as
    // changed content.
    fs::path victim(const std::string& name) {
        fs::path p = victims / name;
        std::ofstream(p) << "untouched";
        return p;
    }
    // Every victim must still hold the marker; one altered file means some link was written
    // through.
    void expect_victims_untouched() {
        for (const auto& e : fs::directory_iterator(victims)) EXPECT_EQ(slurp(e.path()), "untouched") << e.path();
    }
    fs::path dir, victims;
};

TEST_F(Files, LinksAtTheTargetAndAtEveryGuessableTemporaryNameAreNeverWrittenThrough) {
    const fs::path shared = dir / "shared";
    const std::string pid = std::to_string(::getpid());
    // The names earlier writers used, and the writer's own pattern for the next counts.
    std::vector<std::string> planted = {"表.xlsx.part", "表.xlsx.tmp" + pid, "表.xlsx.tmp" + pid + "-0",
                                        "表.xlsx.tmp" + pid + "-1"};
    // Thirty counts of the dotted pattern, for this process id and counts 0 to 29, each with its
    // own victim.
    for (int n = 0; n < 30; ++n) planted.push_back(".表.xlsx." + pid + "-" + std::to_string(n) + "-0.part");
    // One victim per planted name, so a failure names exactly which link was followed.
    for (const std::string& name : planted) fs::create_symlink(victim(name), shared / name);
    fs::create_symlink(victim("target"), shared / "表.xlsx");

    // Two writes in a row: the second replaces the file the first made, and the mode check below
    // shows owner_only still ends at 0600 on a file that already existed.
    for (auto access : {platform::FileAccess::usual, platform::FileAccess::owner_only})
        platform::write_file_atomic(shared / "表.xlsx", "新的内容", access);
    expect_victims_untouched();
    EXPECT_FALSE(fs::is_symlink(shared / "表.xlsx")) << "the link at the chosen name is replaced";
    EXPECT_EQ(slurp(shared / "表.xlsx"), "新的内容");
    // Masking with perms::all drops the set-id and sticky bits, leaving only the nine rwx bits to
    // compare.
    EXPECT_EQ(fs::status(shared / "表.xlsx").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Nothing left behind but the planted links themselves.
    std::size_t entries = std::distance(fs::directory_iterator(shared), {});
    // The planted links plus the one real file; a leftover temporary file would raise the count.
    EXPECT_EQ(entries, planted.size() + 1);
}

TEST_F(Files, AFailedWriteLeavesTheTargetAsItWasAndSaysWhy) {
    const fs::path target = dir / "shared" / "报告.html";
    platform::write_file_atomic(target, "第一版");
    try {
        // The parent folder is missing, so the write must fail and its message must name that
        // cause.
        platform::write_file_atomic(dir / "missing" / "报告.html", "x");
        ADD_FAILURE() << "a write into a missing folder succeeded";
    } catch (const hj::Error& e) {
        EXPECT_NE(std::string(e.what()).find("上级文件夹不存在"), std::string::npos) << e.what();
    }
    ::chmod((dir / "shared").c_str(), 0500);
    if (::geteuid() != 0) {
        EXPECT_THROW(platform::write_file_atomic(target, "第二版"), hj::Error);
    }
    ::chmod((dir / "shared").c_str(), 0700);
    EXPECT_EQ(slurp(target), "第一版");
    // A folder given as a link is refused where the folder must be our own.
    fs::create_directory_symlink(dir / "shared", dir / "via");
    EXPECT_THROW(platform::write_file_in(dir / "via", "x.html", "x"), hj::Error);
    // A name containing ".." would leave the given folder, so it is refused.
    EXPECT_THROW(platform::write_file_in(dir / "shared", "../x.html", "x"), hj::Error);
}

// The callback gets a file path inside a fresh 0700 folder; the bytes it leaves there come back
// and the folder is removed, and a callback that writes nothing makes the call throw.
TEST_F(Files, ScratchFolderIsPrivateAndGoesWithWhatItHolds) {
    fs::path kept;
    std::string bytes = platform::build_through_scratch("a.xlsx", [&](const fs::path& file) {
        kept = file.parent_path();
        EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_all);
        std::ofstream(file) << "工作簿";
    });
    EXPECT_EQ(bytes, "工作簿");
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_THROW(platform::build_through_scratch("a.xlsx", [](const fs::path&) {}), hj::Error) << "nothing made";
}

TEST_F(Files, OldEntriesGoLinksThemselvesNeverTheirTargets) {
    const fs::path aside = dir / "策览.loosened-1";
    fs::create_directories(aside / "sub");
    // Sets both access and modification time to the given number of days ago; AT_SYMLINK_NOFOLLOW
    // stamps a link itself, not what it points to.
    auto age = [](const fs::path& p, double days) {
        const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(days * 86400);
        struct timespec times[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    std::ofstream(aside / "old.html") << "x";
    age(aside / "old.html", 9);
    std::ofstream(aside / "new.html") << "x";
    fs::create_symlink(victim("report"), aside / "planted.html");
    age(aside / "planted.html", 9);
    // The victim is aged too, so a cleaner that followed the link would see an old file and delete
    // it, and the test would catch it.
    age(victims / "report", 9);
    // Cut-off 7 days, 604800 seconds: old.html and the planted link are 9 days old and go, giving
    // 2; new.html is fresh and the sub folder is skipped.
    EXPECT_EQ(platform::remove_old_entries(aside, 7 * 86400.0, true), 2);
    expect_victims_untouched();
    EXPECT_TRUE(fs::exists(aside / "new.html"));
    EXPECT_TRUE(fs::is_directory(aside / "sub")) << "folders inside are left alone";
    // A folder given as a link is not cleaned through.
    fs::create_directory_symlink(victims, dir / "策览.loosened-2");
    // Even with a cut-off of 0, a folder given as a link is not entered, so nothing is removed.
    EXPECT_EQ(platform::remove_old_entries(dir / "策览.loosened-2", 0, true), 0);
    expect_victims_untouched();
    // Emptied, the folder itself goes.
    fs::remove(aside / "sub");
    age(aside / "new.html", 1);
    // With the cut-off at 0 the one-day-old new.html goes; the count of 1 covers only that file,
    // yet the emptied folder is removed as well.
    EXPECT_EQ(platform::remove_old_entries(aside, 0, true), 1);
    EXPECT_FALSE(fs::exists(aside));
}

TEST_F(Files, ReadRegularFileRefusesLinksAndOversizedFiles) {
    std::ofstream(dir / "a.html") << "abc";
    fs::create_symlink(dir / "a.html", dir / "b.html");
    // The limit is inclusive: 3 bytes pass with limit 3 and fail with limit 2; a link and a
    // directory both give an empty optional.
    EXPECT_EQ(platform::read_regular_file(dir / "a.html", 3), "abc");
    EXPECT_FALSE(platform::read_regular_file(dir / "a.html", 2));
    EXPECT_FALSE(platform::read_regular_file(dir / "b.html", 100));
    EXPECT_FALSE(platform::read_regular_file(dir, 100));
}

}  // namespace
