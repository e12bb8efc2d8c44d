#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "intake/file_bytes.hpp"
#include "intake/zip_archive.hpp"

using namespace hj::intake;

namespace {

// Bytes that do not repeat in any short period, so that the member does not shrink to
// nothing and every chunk differs from its neighbours.
std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>('a' + x % 26);
    }
    return s;
}

// Threads of this process, as the kernel lists them.
std::size_t thread_count() {
    std::size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

struct Large : ::testing::Test {
    // 6 MiB: inflated on a second thread; the small member inline.
    std::string big = pattern(6u << 20);
    std::string bytes = zip::write({{"small.txt", "kleine"}, {"big.txt", big}}).value();
};

}  // namespace

TEST_F(Large, StreamsWholeAndInOrder) {
    auto zip = zip::Archive::open(bytes).value();
    std::string got;
    std::size_t chunks = 0;
    EXPECT_TRUE(zip.stream("big.txt", [&](std::string_view c) {
        got.append(c);
        ++chunks;
        return true;
    }));
    EXPECT_EQ(got, big);
    EXPECT_EQ(chunks, (big.size() + 256 * 1024 - 1) / (256 * 1024));
    // twice in a row from the same archive, and the small member after it
    EXPECT_EQ(zip.read("big.txt", SIZE_MAX).value(), big);
    EXPECT_EQ(zip.read("small.txt", 100).value(), "kleine");
}

TEST_F(Large, EarlyStopAndThrowingSinkLeaveNoThreadBehind) {
    auto zip = zip::Archive::open(bytes).value();
    std::size_t threads = thread_count();
    std::size_t seen = 0;
    EXPECT_FALSE(zip.stream("big.txt", [&](std::string_view) { return ++seen < 3; }));
    EXPECT_EQ(seen, 3u);
    EXPECT_EQ(thread_count(), threads);

    EXPECT_THROW(zip.stream("big.txt", [&](std::string_view) -> bool { throw std::runtime_error("sink"); }),
                 std::runtime_error);
    EXPECT_EQ(thread_count(), threads);
    // the archive stays usable
    EXPECT_EQ(zip.read("big.txt", SIZE_MAX).value(), big);
}

TEST_F(Large, InflateBudgetHoldsOnTheSecondThread) {
    // room for the member once and a bit, not twice
    auto zip = zip::Archive::open(bytes, big.size() + 1000).value();
    EXPECT_TRUE(zip.read("big.txt", SIZE_MAX).has_value());
    std::size_t delivered = 0;
    EXPECT_FALSE(zip.stream("big.txt", [&](std::string_view c) {
        delivered += c.size();
        return true;
    }));
    EXPECT_LT(delivered, big.size());
    // a chunk refused by the budget takes nothing from it
    EXPECT_EQ(zip.read("small.txt", 100).value(), "kleine");
}

TEST(ReadFile, WholeFileAtEverySize) {
    auto dir = std::filesystem::temp_directory_path() / ("hj_read_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{300000}}) {
        std::string want = pattern(size);
        auto path = dir / ("f" + std::to_string(size));
        std::ofstream(path, std::ios::binary) << want;
        auto got = read_file(path);
        ASSERT_TRUE(got.has_value()) << size;
        EXPECT_EQ(*got, want) << size;
    }
    EXPECT_FALSE(read_file(dir / "missing").has_value());
    std::filesystem::remove_all(dir);
}
