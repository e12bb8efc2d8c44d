#include "shell/selftest.hpp"

#include <cstdio>

#include "shell/run_dir.hpp"
#include "shell/version.hpp"

namespace hj::shell {

// Stands in until the checks are written: a report that says so, marked as failed.
std::filesystem::path frozen_selftest(const std::vector<std::string>&) {
    std::string report = std::string(kProduct) + " v" + kVersion + "  打包态自检\n✗ 自检失败: hj::Error: 自检尚未实现";
    auto path = write_page("selftest.txt", report);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fputc('\n', stdout);
    return path;
}

}  // namespace hj::shell
