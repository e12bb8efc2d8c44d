/*
 * Tests for the run directory and the files written into it. prepare_run_dir picks a private
 * folder under a parent: it prefers "hengjian" and falls back to "hengjian-<uid>", and it throws
 * when neither is usable. log, write_page and write_file_in write under the directory set by
 * use_run_dir without following planted links. file_url percent-encodes paths. Each RunDir test
 * starts with the process run directory pointed at a fresh temporary folder by RunDirTest.
 */
#include "shell/run_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "shell/crash_log.hpp"
#include "core/error.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using hj::test::RunDirTest;
using hj::test::slurp;

// lstat reads a link's own mode rather than its target's. The result is masked to the permission,
// setuid, setgid and sticky bits. The lstat result is not checked, so a missing path yields the
// zeroed st and returns 0.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

using RunDir = RunDirTest;

// The first call creates the folder as 0700. A second call on our own folder that was opened to
// 0777 returns the same path and leaves it 0700 again.
TEST_F(RunDir, CreatedPrivateAndReusedWhenOurs) {
    uid_t me = ::getuid();
    fs::path got = hj::shell::prepare_run_dir(dir, me);
    EXPECT_EQ(got, dir / "hengjian");
    EXPECT_EQ(mode_of(got), 0700u);
    // A folder of ours left open to others is reused and closed again.
    ::chmod(got.c_str(), 0777);
    EXPECT_EQ(hj::shell::prepare_run_dir(dir, me), dir / "hengjian");
    EXPECT_EQ(mode_of(got), 0700u);
}

// A link at the preferred name is rejected even though it points at a real directory. The fallback
// name must be a real directory, not a link.
TEST_F(RunDir, PlantedLinkOrStrangersFolderIsNeverUsed) {
    uid_t me = ::getuid();
    fs::path elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, dir / "hengjian");
    fs::path own = dir / ("hengjian-" + std::to_string(me));
    EXPECT_EQ(hj::shell::prepare_run_dir(dir, me), own);
    EXPECT_TRUE(fs::is_directory(own) && !fs::is_symlink(own));

    // The same user id asking again gets the same folder back.
    EXPECT_EQ(hj::shell::prepare_run_dir(dir, me), own);

}

TEST_F(RunDir, FolderOfAnotherUserFallsBackToTheUidFolder) {
    // Handing the folder to any uid other than our own needs chown, so the test only runs as root.
    // That is also why prepare_run_dir is asked for uid 0.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
    fs::path planted = dir / "hengjian";
    fs::create_directory(planted);
    ASSERT_EQ(::chown(planted.c_str(), 4242, 4242), 0);
    EXPECT_EQ(hj::shell::prepare_run_dir(dir, 0), dir / "hengjian-0");
}

// The link inside the opened-up folder points at victim. After prepare_run_dir the run folder is
// private and empty, and its old contents are under "hengjian.loosened-1". Logging then creates a
// fresh crash.log instead of writing through the moved link.
TEST_F(RunDir, LoosenedFolderIsMovedAsideForAFreshPrivateOne) {
    uid_t me = ::getuid();
    fs::path run = dir / "hengjian";
    fs::path victim = dir / "victim.txt";
    { std::ofstream(victim) << "untouched"; }
    fs::create_directory(run);
    ::chmod(run.c_str(), 0777);
    fs::create_symlink(victim, run / "crash.log");
    EXPECT_EQ(hj::shell::prepare_run_dir(dir, me), run);
    EXPECT_EQ(mode_of(run), 0700u);
    EXPECT_TRUE(fs::is_empty(run));
    // What it held is kept aside, not deleted: the old crash log may be wanted.
    EXPECT_TRUE(fs::is_symlink(dir / "hengjian.loosened-1" / "crash.log"));
    hj::shell::use_run_dir(run);
    hj::shell::log("entry");
    EXPECT_EQ(slurp(victim), "untouched");
    EXPECT_EQ(slurp(run / "crash.log"), "entry\n");
}

// A plain file takes the first name and a link takes the uid name. The error must give each path
// with its own reason.
TEST_F(RunDir, NeitherNameUsableSaysWhyForEach) {
    uid_t me = ::getuid();
    { std::ofstream(dir / "hengjian") << "x"; }
    fs::create_directory_symlink(dir, dir / ("hengjian-" + std::to_string(me)));
    try {
        hj::shell::prepare_run_dir(dir, me);
        FAIL() << "no error";
    } catch (const hj::Error& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("无法建立工作目录：" + (dir / "hengjian").string() + "（已有同名的文件）"), std::string::npos) << m;
        EXPECT_NE(m.find("（是一个链接）都不可用"), std::string::npos) << m;
    }
    // A parent folder that does not exist also throws.
    EXPECT_THROW(hj::shell::prepare_run_dir(dir / "missing", me), hj::Error);
}

// Links planted in the folder (before it was ours alone) are never written through:
// crash.log links, a pipe, a second name; the self-test's temporary file; a page name.
TEST_F(RunDir, PlantedLinksInTheFolderAreNeverFollowed) {
    // The victim files live outside dir, so any write through a planted link would change their
    // "untouched" contents.
    char tmpl[] = "/tmp/hj-victim-XXXXXX";
    fs::path victims = ::mkdtemp(tmpl);
    auto victim = [&](const char* name) {
        fs::path p = victims / name;
        std::ofstream(p) << "untouched";
        return p;
    };
    fs::create_symlink(victim("log"), dir / "crash.log");
    hj::shell::log("lost");
    EXPECT_TRUE(fs::is_symlink(dir / "crash.log"));
    fs::remove(dir / "crash.log");
    // With a FIFO at crash.log, log must return even though nothing reads the pipe.
    ASSERT_EQ(::mkfifo((dir / "crash.log").c_str(), 0600), 0);
    hj::shell::log("lost");   // a pipe with no reader must not hold the program
    fs::remove(dir / "crash.log");
    { std::ofstream(dir / "mine") << ""; }
    // crash.log becomes a second name for "mine". The check below shows log does not append to it,
    // because "mine" stays empty.
    fs::create_hard_link(dir / "mine", dir / "crash.log");
    hj::shell::log("lost");
    EXPECT_EQ(slurp(dir / "mine"), "");

    fs::create_symlink(victim("report"), dir / "selftest.txt.part");
    fs::create_symlink(victim("page"), dir / "home.html");
    hj::shell::write_page("selftest.txt", "报告");
    // write_file_in replaces a link at the target name with a real file holding the new text.
    hj::shell::write_file_in(dir, "home.html", "页面");
    EXPECT_EQ(slurp(dir / "selftest.txt"), "报告");
    EXPECT_EQ(slurp(dir / "home.html"), "页面");
    EXPECT_FALSE(fs::is_symlink(dir / "home.html"));
    EXPECT_TRUE(fs::is_symlink(dir / "selftest.txt.part")) << "a link at another name is neither used nor followed";
    for (const char* name : {"log", "report", "page"}) EXPECT_EQ(slurp(victims / name), "untouched") << name;
    fs::remove_all(victims);
}

// Letters, digits, "-", ".", "_", "~" and "/" pass through. Every other byte becomes %XX in
// upper-case hex, including each UTF-8 byte of a CJK character and a space, which becomes %20.
TEST(FileUrl, PercentEncodesEverythingOutsideTheUnreservedSet) {
    struct Case {
        const char* path;
        const char* url;
    } cases[] = {
        {"/tmp/hengjian/home.html", "file:///tmp/hengjian/home.html"},
        {"/home/审计 员/hengjian/view_flow.html", "file:///home/%E5%AE%A1%E8%AE%A1%20%E5%91%98/hengjian/view_flow.html"},
        {"/tmp/a#b?c%d&e+f.html", "file:///tmp/a%23b%3Fc%25d%26e%2Bf.html"},
        {"/tmp/~x_y-z.1", "file:///tmp/~x_y-z.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(hj::shell::file_url(c.path), c.url) << c.path;
}

// The second, shorter write must leave exactly "短\n". No tail of the longer first version may
// remain, and no byte order mark may come before the text. No ".part" file may be left behind. A
// missing parent folder throws.
TEST_F(RunDir, WritePageReplacesWholeWithoutByteOrderMark) {
    fs::path p = hj::shell::write_page("home.html", "第一版\n很长很长的一页");
    EXPECT_EQ(p, dir / "home.html");
    p = hj::shell::write_page("home.html", "短\n");
    EXPECT_EQ(slurp(p), "短\n");
    EXPECT_FALSE(fs::exists(dir / "home.html.part"));
    EXPECT_THROW(hj::shell::write_page("no/such/folder.html", "x"), hj::Error);
}

// Each entry is the message line. For an exception it is followed by "Traceback:", any frames, and
// a last line "<type>: <what>". rfind(..., 0) tests that the log starts with the given text.
TEST_F(RunDir, CrashLogEntriesAreMessageThenTraceEndingWithTheOneLine) {
    hj::shell::log("[启动] 解除 Internet 标记：已解除 2 个，删不掉 1 个");
    try {
        throw hj::Error("找不到文件");
    } catch (...) {
        hj::shell::log("pick_data 失败", std::current_exception());
    }
    try {
        throw std::out_of_range("key");
    } catch (...) {
        hj::shell::log("open_view(book) 失败", std::current_exception());
    }
    std::string text = crash_log();
    EXPECT_EQ(text.rfind("[启动] 解除 Internet 标记：已解除 2 个，删不掉 1 个\npick_data 失败\nTraceback:\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nhj::Error: 找不到文件\nopen_view(book) 失败\nstd::out_of_range: key\n"), std::string::npos) << text;
}

// The run directory points at a path that does not exist, so the write fails. log must swallow
// that failure, even when it is given an exception to trace.
TEST_F(RunDir, LoggingNeverFailsItsCaller) {
    hj::shell::use_run_dir(dir / "gone" / "away");
    EXPECT_NO_THROW(hj::shell::log("lost", std::make_exception_ptr(hj::Error("x"))));
}

}  // namespace
