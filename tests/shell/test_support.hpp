// Shared by the shell's unit tests: a fresh run directory per test and file reading.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/run_dir.hpp"

namespace hj::test {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Points the process's run directory at a fresh folder for the test's duration.
class RunDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/hj-shell-test-XXXXXX";
        dir = ::mkdtemp(tmpl);
        shell::use_run_dir(dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
    }
    std::string crash_log() const { return slurp(dir / "crash.log"); }
    std::filesystem::path dir;
};

}  // namespace hj::test
