// `hengjian --kmye FILE`: the account-balance report of one trial balance as a page
// beside the file, for a quick look without the dashboards.
#include <filesystem>
#include <iostream>

#include "dashboards/analysis/names.hpp"
#include "dashboards/analysis/report_files.hpp"
#include "dashboards/generators.hpp"
#include "dashboards/ledger/kmye.hpp"
#include "intake/router.hpp"

namespace hj::dash::kmye {

int kmye_cli(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << "用法：hengjian --kmye 科目余额表文件\n";
        return 2;
    }
    const std::filesystem::path file = std::filesystem::absolute(std::filesystem::u8path(args.front()));
    auto [rows, sheet] = intake::read_all(file);
    if (rows.empty()) {
        std::cerr << "读不到这个文件里的表：" << args.front() << "\n";
        return 1;
    }
    const std::string page = build_report(rows, clean_company(company_name(file)), "本期");
    const std::filesystem::path out = file.parent_path() / std::filesystem::u8path("策览_科目余额表版.html");
    try {
        write_atomic(out, page);  // a link planted at the report's name is replaced, never followed
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cout << out.string() << "\n";
    return 0;
}

}  // namespace hj::dash::kmye
