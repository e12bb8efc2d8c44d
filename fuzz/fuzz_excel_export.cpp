// The tables a page sends for the Excel export: any bytes, read as a table list and as
// cell and sheet-name texts, must give a refusal or a workbook, numbers only from plain
// number texts, and sheet names Excel accepts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

#include "core/text.hpp"
#include "dashboards/front/excel_export.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace front = hj::dash::front;
    std::string s(reinterpret_cast<const char*>(data), size);

    if (auto v = front::detail::plain_number(s)) {
        if (*v != *v) __builtin_trap();  // never NaN
        const std::string t = hj::text::trim(s);
        for (char c : t)
            if (!(c == '+' || c == '-' || c == ',' || c == '.' || (c >= '0' && c <= '9'))) __builtin_trap();
    }
    (void)front::detail::display_width(s);

    std::vector<std::string> wanted;
    for (std::size_t a = 0, b; a <= s.size(); a = b + 1) {
        b = s.find('\n', a);
        if (b == std::string::npos) b = s.size();
        wanted.push_back(s.substr(a, b - a));
    }
    std::set<std::string> seen;
    for (const std::string& n : front::detail::sheet_names(wanted)) {
        if (n.empty() || hj::text::length(n) > 31 || !seen.insert(n).second) __builtin_trap();
        if (n.find_first_of("[]:*?/\\") != std::string::npos || n.front() == '\'' || n.back() == '\'') __builtin_trap();
    }

    hj::Json list = hj::Json::parse(s, nullptr, false);
    if (!list.is_discarded()) {
        static const std::filesystem::path out =
            std::filesystem::temp_directory_path() / ("hj-fuzz-excel-" + std::to_string(::getpid()) + ".xlsx");
        front::ExcelResult r = front::write_tables_xlsx(list, out);
        if (r.error.empty() == (r.sheets == 0)) __builtin_trap();
        std::remove(out.c_str());
    }
    return 0;
}
