/*
 * Derives company names and sheet months from file names, sheet names and the rows above a sheet's
 * header, and makes names fit for mark-up and file names. company_of tries title_company on each
 * sheet in turn, which runs cell_company over the text cells above the row intake::detect_header
 * gives. Only when no sheet names an entity does it fall back to company_name on the file's stem.
 * cell_company falls back on detail::file_company, the same suffix search mixed_company_warning
 * runs on each file stem. company_name, clean_company and safe_name never return empty; they
 * substitute a fixed default.
 */
#include "dashboards/analysis/names.hpp"

#include <array>

#include "core/text.hpp"
#include "dashboards/ui.hpp"
#include "intake/header.hpp"

namespace hj::dash {

namespace {

// Longest first where one suffix ends another, so 有限公司 is found before 公司.
constexpr auto CORP_SUFFIX = std::to_array<std::string_view>({
    "有限责任公司", "股份有限公司", "有限公司", "分公司", "公司", "事务所", "合伙企业", "中心", "工作室", "厂", "门店",
});

// Fallback for a name that comes out empty, shared by company_name and clean_company.
constexpr std::string_view kSomeCompany = "某公司";

bool is_blank_or_dash(char32_t c) { return text::is_space(c) || c == U'-' || c == U'_'; }

// Drops matching characters from both ends; when every character matches, b reaches e and the
// result is empty.
std::u32string trim_if(std::u32string s, bool (*drop)(char32_t)) {
    std::size_t b = 0, e = s.size();
    while (b < e && drop(s[b])) ++b;
    while (e > b && drop(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A character a company's name is made of, as it shows in a file name.
bool is_name_char(char32_t c) {
    // Digits count as name characters here, so a body found by file_company may start with a year;
    // full- and half-width brackets are kept for names such as A公司（分部）.
    return (c >= 0x4E00 && c <= 0x9FA5) || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
           (c >= U'0' && c <= U'9') || c == U'(' || c == U')' || c == U'（' || c == U'）';
}

// Labels of an info line that names the entity the report is about. The bank's own name
// (开户行) is never one of them.
constexpr auto ENTITY_LABELS = std::to_array<std::u32string_view>({
    U"编制单位", U"核算单位", U"单位名称", U"公司名称", U"企业名称", U"纳税人名称", U"账套名称", U"账户名称", U"户名",
});

// Words of a title that name the report, not the company; longest first where one ends another.
constexpr auto REPORT_WORDS = std::to_array<std::u32string_view>({
    U"发生额及余额表", U"科目余额表", U"数量金额余额表", U"余额表", U"资产负债表", U"利润表", U"损益表", U"现金流量表",
    U"财务报表", U"会计报表", U"明细账", U"总账", U"序时簿", U"工资表", U"库存表",
});

// Joints are what may sit between a company and a report word: blanks, dashes, underscores, em
// dash, middle dot and either colon.
bool is_joint(char32_t c) { return is_blank_or_dash(c) || c == U'—' || c == U'·' || c == U'：' || c == U':'; }

// The text with a report word (and the joints before it) cut off its end; unchanged when
// it ends in none.
std::u32string without_report_word(std::u32string s, bool& cut) {
    s = trim_if(std::move(s), is_joint);
    // The first word that ends s wins, which is why longer words come first: 科目余额表 is cut whole
    // instead of leaving 科目 behind after 余额表.
    for (std::u32string_view w : REPORT_WORDS)
        if (s.size() >= w.size() && std::u32string_view(s).substr(s.size() - w.size()) == w) {
            cut = true;
            return trim_if(s.substr(0, s.size() - w.size()), is_joint);
        }
    return s;
}

// Digits are refused even though is_name_char allows them, so a title carrying a year or number is
// not taken as a name.
bool all_name_chars(const std::u32string& s) {
    for (char32_t c : s)
        if (!is_name_char(c) || text::is_digit(c)) return false;
    return true;
}

// The entity one cell above a header names: the value of an info line (编制单位：…), or a
// title made of a company and a report word (…有限公司-科目余额表); empty otherwise.
std::string cell_company(std::string_view cell) {
    const std::u32string s = text::to_u32(text::trim(cell));
    for (std::u32string_view label : ENTITY_LABELS) {
        std::size_t at = s.find(label);
        if (at == std::u32string::npos) continue;
        std::size_t from = at + label.size();
        while (from < s.size() && text::is_space(s[from])) ++from;
        // A label counts only when a full- or half-width colon follows it after optional blanks;
        // otherwise the next label is tried.
        if (from >= s.size() || (s[from] != U'：' && s[from] != U':')) continue;
        ++from;
        while (from < s.size() && text::is_space(s[from])) ++from;
        std::size_t to = from;
        while (to < s.size() && !text::is_space(s[to])) ++to;
        bool cut = false;
        std::u32string value = without_report_word(s.substr(from, to - from), cut);
        // The first label followed by a colon decides: a value shorter than two characters gives
        // empty without trying later labels.
        return value.size() >= 2 ? text::from_u32(value) : std::string();
    }
    // A colon without an entity label marks some other info line (a date, a unit), never a title.
    if (s.find(U'：') != std::u32string::npos || s.find(U':') != std::u32string::npos) return {};
    bool cut = false;
    const std::u32string rest = without_report_word(s, cut);
    std::string named = detail::file_company(text::from_u32(rest));
    // The size check accepts only a title that is wholly one company name; a suffix match inside
    // longer text is refused. Failing that, a title that lost a report word counts when the rest
    // is 2 to 30 name characters without digits, e.g. 某某商行-明细账 gives 某某商行.
    if (!named.empty() && text::to_u32(named).size() == rest.size()) return named;
    if (cut && rest.size() >= 2 && rest.size() <= 30 && all_name_chars(rest)) return text::from_u32(rest);
    return {};
}

}  // namespace

std::string title_company(std::span<const Row> rows) {
    const int header = intake::detect_header(rows);
    // A header at row 0, or a negative result, leaves no rows to search; r is also bounded by
    // rows.size().
    for (int r = 0; r < header && static_cast<std::size_t>(r) < rows.size(); ++r)
        for (const Cell& c : rows[static_cast<std::size_t>(r)]) {
            if (!is_text(c)) continue;
            if (std::string name = cell_company(text_of(c)); !name.empty()) return name;
        }
    return {};
}

std::string company_of(const std::filesystem::path& path, const SheetList& sheets) {
    for (const Sheet& s : sheets)
        if (std::string name = title_company(s.rows); !name.empty()) return name;
    return company_name(path);
}

std::string company_name(const std::filesystem::path& path) {
    std::u32string s = text::to_u32(path.filename().stem().string());
    const std::u32string mark = U"余额表";
    // rfind keeps what follows the last 余额表: 科目余额表-A公司2025 becomes A公司2025 here, then A公司 after
    // the digit cut.
    if (std::size_t at = s.rfind(mark); at != std::u32string::npos) {
        std::size_t from = at + mark.size();
        if (from < s.size() && (s[from] == U'-' || s[from] == U'_')) ++from;
        s = s.substr(from);
    }
    for (std::size_t i = 0, run = 0; i < s.size(); ++i) {
        run = text::is_digit(s[i]) ? run + 1 : 0;
        if (run == 4) {
            // On the fourth digit in a row, i-3 is where the run began, so the name ends just
            // before it; runs of three or fewer digits stay.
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
    // Each digit run is read whole; only a run of one or two digits followed, after blanks, by 月
    // is taken, so in 2025年06月 the run 2025 fails at 年 and 06 gives 6.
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
        // Jumping past the whole run keeps the tail of a longer number, like 25 in 2025月, from
        // being read as a month.
        i = j;
    }
    return -1;
}

namespace detail {

std::string file_company(std::string_view base_name) {
    std::u32string s = text::to_u32(base_name);
    for (std::string_view suffix_utf8 : CORP_SUFFIX) {
        std::u32string suffix = text::to_u32(suffix_utf8);
        // Suffixes form the outer loop, so a longer suffix anywhere beats a shorter one earlier.
        // Within one suffix, starts go left to right and lengths grow from 1, and a non-name
        // character ends the body for that start. E.g. 2025年A公司报表 gives 2025年A公司.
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
        // Names are compared exactly; the first five are shown, each cut to 18 characters and
        // escaped, with 等 added when more exist.
        for (const auto& k : companies) seen = seen || k == c;
        if (!seen) companies.push_back(std::move(c));
    }
    // Files without a recognisable company don't count, so one named company plus unnamed files
    // gives no warning.
    if (companies.size() < 2) return "";
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < companies.size() && i < 5; ++i) shown.push_back(esc_text(text::head(companies[i], 18)));
    std::string names = text::join(shown, "、") + (companies.size() > 5 ? "等" : "");
    return ui::alerts({{"bad", "这些文件像是不同公司的",
                        "从文件名看到 " + std::to_string(companies.size()) + " 家主体：" + names +
                            "。报告会把它们的数字放在一起算，除非确实要合并看，否则请按公司分开导入——否则这份报告是错的。"}});
}

}  // namespace hj::dash
