// `hengjian --kmye FILE`: the account-balance report of one trial balance as a page
// beside the file, for a quick look without the dashboards.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>

#include "core/text.hpp"
#include "dashboards/generators.hpp"
#include "dashboards/ledger/kmye.hpp"
#include "intake/router.hpp"

namespace hj::dash::kmye {

namespace {

// The company in a file name such as 科目余额表_示例公司_2025年06月.xlsx: what follows the
// last 余额表 (and one "-" or "_"), up to the first run of four digits.
std::string company_from_file(const std::filesystem::path& path) {
    std::string s = path.stem().string();
    if (auto at = s.rfind("余额表"); at != std::string::npos) {
        s = s.substr(at + std::string_view("余额表").size());
        if (!s.empty() && (s[0] == '-' || s[0] == '_')) s.erase(0, 1);
    }
    std::smatch m;
    static const std::regex digits("[0-9]{4,}");
    if (std::regex_search(s, m, digits)) s = s.substr(0, m.position(0));
    const auto edge = [](char c) { return c == ' ' || c == '-' || c == '_'; };
    while (!s.empty() && edge(s.back())) s.pop_back();
    while (!s.empty() && edge(s.front())) s.erase(0, 1);
    // The page prints it inside mark-up; the characters that could break out are dropped.
    std::string clean;
    for (char c : s)
        if (c != '<' && c != '>' && c != '"' && c != '\'') clean += c;
    return clean.empty() ? "某公司" : clean;
}

}  // namespace

int kmye_cli(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << "用法：hengjian --kmye 科目余额表文件\n";
        return 2;
    }
    const std::filesystem::path file = std::filesystem::u8path(args.front());
    auto [rows, sheet] = intake::read_all(file);
    if (rows.empty()) {
        std::cerr << "读不到这个文件里的表：" << args.front() << "\n";
        return 1;
    }
    const std::string page = build_report(rows, company_from_file(file), "本期");
    const std::filesystem::path out = file.parent_path() / std::filesystem::u8path("策览_科目余额表版.html");
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    f << page;
    f.close();
    if (!f) {
        std::cerr << "写不进报告文件：" << out.string() << "\n";
        return 1;
    }
    std::cout << std::filesystem::absolute(out).string() << "\n";
    return 0;
}

}  // namespace hj::dash::kmye
