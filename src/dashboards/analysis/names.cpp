#include "dashboards/analysis/names.hpp"

#include <array>

#include "core/text.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash {

namespace {

// Longest first where one suffix ends another, so 有限公司 is found before 公司.
constexpr auto CORP_SUFFIX = std::to_array<std::string_view>({
    "有限责任公司", "股份有限公司", "有限公司", "分公司", "公司", "事务所", "合伙企业", "中心", "工作室", "厂", "门店",
});

constexpr std::string_view kSomeCompany = "某公司";

bool is_blank_or_dash(char32_t c) { return text::is_space(c) || c == U'-' || c == U'_'; }

std::u32string trim_if(std::u32string s, bool (*drop)(char32_t)) {
    std::size_t b = 0, e = s.size();
    while (b < e && drop(s[b])) ++b;
    while (e > b && drop(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A character a company's name is made of, as it shows in a file name.
bool is_name_char(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FA5) || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
           (c >= U'0' && c <= U'9') || c == U'(' || c == U')' || c == U'（' || c == U'）';
}

}  // namespace

std::string company_name(const std::filesystem::path& path) {
    std::u32string s = text::to_u32(path.filename().stem().string());
    const std::u32string mark = U"余额表";
    if (std::size_t at = s.rfind(mark); at != std::u32string::npos) {
        std::size_t from = at + mark.size();
        if (from < s.size() && (s[from] == U'-' || s[from] == U'_')) ++from;
        s = s.substr(from);
    }
    for (std::size_t i = 0, run = 0; i < s.size(); ++i) {
        run = text::is_digit(s[i]) ? run + 1 : 0;
        if (run == 4) {
            s.resize(i - 3);
            break;
        }
    }
    s = trim_if(std::move(s), is_blank_or_dash);
    return s.empty() ? std::string(kSomeCompany) : text::from_u32(s);
}

std::string clean_company(std::string_view name) {
    std::u32string out;
    for (char32_t c : text::to_u32(name))
        if (c >= 0x20 && c != U'<' && c != U'>' && c != U'"' && c != U'\'') out += c;
    std::string s = text::trim(text::from_u32(out));
    return s.empty() ? std::string(kSomeCompany) : s;
}

std::string safe_name(std::string_view name) {
    static constexpr std::u32string_view forbidden = U"<>:\"/\\|?*";
    std::u32string out;
    for (char32_t c : text::to_u32(name)) {
        if (c < 0x20 || c == 0x7F) continue;
        out += forbidden.find(c) != std::u32string_view::npos ? U'_' : c;
    }
    out = trim_if(std::move(out), [](char32_t c) { return text::is_space(c) || c == U'.'; });
    std::string s = text::head(text::from_u32(out), 12);
    // A cut can leave a trailing blank or dot; trim again so the name stays clean.
    s = text::from_u32(trim_if(text::to_u32(s), [](char32_t c) { return text::is_space(c) || c == U'.'; }));
    return s.empty() ? std::string("报告") : s;
}

int sheet_month(std::string_view sheet_name) {
    std::u32string s = text::to_u32(sheet_name);
    for (std::size_t i = 0; i < s.size();) {
        if (!text::is_digit(s[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        int value = 0;
        while (j < s.size() && text::is_digit(s[j])) value = value * 10 + text::digit_value(s[j++]) % 10;
        std::size_t k = j;
        while (k < s.size() && text::is_space(s[k])) ++k;
        if (j - i <= 2 && k < s.size() && s[k] == U'月') return value;
        i = j;
    }
    return -1;
}

namespace detail {

std::string file_company(std::string_view base_name) {
    std::u32string s = text::to_u32(base_name);
    for (std::string_view suffix_utf8 : CORP_SUFFIX) {
        std::u32string suffix = text::to_u32(suffix_utf8);
        for (std::size_t start = 0; start < s.size(); ++start) {
            for (std::size_t len = 1; len <= 30 && start + len <= s.size(); ++len) {
                if (!is_name_char(s[start + len - 1])) break;
                if (len >= 2 && s.compare(start + len, suffix.size(), suffix) == 0)
                    return text::from_u32(s.substr(start, len + suffix.size()));
            }
        }
    }
    return "";
}

}  // namespace detail

std::string esc_text(std::string_view s) { return ui::esc(s); }

std::string mixed_company_warning(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> companies;
    for (const auto& p : paths) {
        std::string c = detail::file_company(p.filename().stem().string());
        if (c.empty()) continue;
        bool seen = false;
        for (const auto& k : companies) seen = seen || k == c;
        if (!seen) companies.push_back(std::move(c));
    }
    if (companies.size() < 2) return "";
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < companies.size() && i < 5; ++i) shown.push_back(esc_text(text::head(companies[i], 18)));
    std::string names = text::join(shown, "、") + (companies.size() > 5 ? "等" : "");
    return ui::alerts({{"bad", "这些文件像是不同公司的",
                        "从文件名看到 " + std::to_string(companies.size()) + " 家主体：" + names +
                            "。报告会把它们的数字放在一起算，除非确实要合并看，否则请按公司分开导入——否则这份报告是错的。"}});
}

}  // namespace hj::dash
