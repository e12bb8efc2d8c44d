#include "dashboards/analysis/analysis.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/text.hpp"
#include "dashboards/analysis/names.hpp"
#include "dashboards/analysis/plan.hpp"
#include "dashboards/analysis/read_cuts.hpp"
#include "dashboards/analysis/recognition_page.hpp"
#include "dashboards/analysis/report_files.hpp"
#include "dashboards/analysis/report_name.hpp"
#include "dashboards/analysis/sheet_cache.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/generators.hpp"
#include "dashboards/ui.hpp"
#include "intake/encryption.hpp"
#include "intake/mapper.hpp"
#include "intake/recognise.hpp"

namespace hj::dash {

namespace fs = std::filesystem;
using detail::Plan;
using detail::SheetView;

namespace {

// Per report type, the generator that makes its own tab, in tab order; 销售明细's
// generators are called with the other sales tabs.
constexpr std::array<std::string_view, 7> TAB_ORDER = {"销售明细", "应收账龄", "库存表", "银行对账单",
                                                       "工资表",   "发票明细", "凭证序时簿"};
// Types whose sheets are consecutive stretches of one ledger.
constexpr std::array<std::string_view, 4> MERGEABLE = {"银行对账单", "销售明细", "发票明细", "凭证序时簿"};
// Balances at a point in time: adding sheets would count amounts twice.
constexpr std::array<std::string_view, 4> SNAPSHOT = {"应收账龄", "库存表", "科目余额表", "财务报表"};

using SectionFn = Section (*)(RowSpan, const FieldMapping&, std::string_view);
struct TypeReport {
    std::string_view type;
    SectionFn section;
};
constexpr std::array<TypeReport, 6> SECTION_REPORTS = {{
    {"应收账龄", ar::section},
    {"库存表", inventory::section},
    {"银行对账单", bank::section},
    {"工资表", payroll::section},
    {"发票明细", invoice::section},
    {"凭证序时簿", voucher::section},
}};

template <std::size_t N>
bool in(const std::array<std::string_view, N>& list, std::string_view type) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

std::string num(std::size_t n) { return std::to_string(n); }

// The rows below a sheet's header, where its data are.
std::span<const Row> data_rows(std::span<const Row> rows, const FieldMapping& m) {
    std::size_t from = m.data_start < 0 ? 0 : std::min(rows.size(), static_cast<std::size_t>(m.data_start));
    return rows.subspan(from);
}

std::uint64_t hash_rows(std::span<const Row> rows) {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](std::string_view s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    };
    for (const Row& r : rows) {
        for (const Cell& c : r) {
            // One figure written as 28.16 in one copy and as the text ¥28.16 (or with a
            // trailing tab) in another is the same cell.
            if (intake::celltype(c) == intake::CellType::num) {
                char buf[40];
                std::snprintf(buf, sizeof buf, "%.2f", ui::num(c));
                mix(buf);
            } else {
                mix(text::trim(cell_text(c)));
            }
            mix("\x1f");
        }
        mix("\x1e");
    }
    return h;
}

// Two sheets with equal signatures hold the same data chosen twice (a file and its copy).
using Signature = std::tuple<std::size_t, std::uint64_t, std::uint64_t>;
Signature signature(std::span<const Row> rows, const FieldMapping& m) {
    auto data = data_rows(rows, m);
    std::size_t k = std::min<std::size_t>(50, data.size());
    return {data.size(), hash_rows(data.first(k)), hash_rows(data.last(k))};
}

using LayoutKey = std::vector<std::pair<std::string, int>>;
LayoutKey layout_key(const FieldMapping& m) {
    LayoutKey key;
    for (const auto& [field, col] : m.mapping) key.emplace_back(field, col.col);
    std::sort(key.begin(), key.end());
    return key;
}

std::string cut_join(const std::vector<std::string>& names, std::size_t width, std::size_t at_most = SIZE_MAX) {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < names.size() && i < at_most; ++i) shown.push_back(text::head(names[i], width));
    return text::join(shown, "、");
}

std::string esc_join(const std::vector<std::string>& names, std::size_t width, std::size_t at_most = SIZE_MAX) {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < names.size() && i < at_most; ++i) shown.push_back(esc_text(text::head(names[i], width)));
    return text::join(shown, "、");
}

int context_bonus(std::string_view type, std::string_view sheet_name) {
    const intake::Schema* schema = intake::find_schema(type);
    if (!schema) return 0;
    for (const std::string& w : schema->ctx)
        if (text::contains(sheet_name, w)) return 3;
    return 0;
}

// Labels of columns that count things or state a side, never money.
constexpr std::array<std::string_view, 3> NOT_MONEY_WORDS = {"数量", "单价", "方向"};
constexpr std::size_t kEvidenceRows = 40;

// Whether a mapped money column holds a figure other than 0 in the first data rows.
bool has_money(std::span<const Row> rows, const FieldMapping& m, const intake::ColumnAssignment& a) {
    if (std::any_of(NOT_MONEY_WORDS.begin(), NOT_MONEY_WORDS.end(), [&](std::string_view w) { return text::contains(a.header, w); }))
        return false;
    auto data = data_rows(rows, m);
    for (std::size_t r = 0; r < data.size() && r < kEvidenceRows; ++r) {
        const Cell& c = intake::field_cell(data[r], a.col);
        if (intake::celltype(c) == intake::CellType::num && ui::num(c) != 0.0) return true;
    }
    return false;
}

// How much a sheet shows of the kind it is typed as, to choose among sheets of one kind:
// first the kind's signature fields read (a trial balance without 科目 never displaces one
// with it), then figures under its money columns (a quantity table never displaces a real
// balance), then the number of fields read and the sheet name's hint.
int evidence(std::string_view type, const FieldMapping& m, std::span<const Row> rows, std::string_view sheet_name) {
    const intake::Schema* schema = intake::find_schema(type);
    const int sig = schema ? intake::signature_hits(*schema, m) : 0;
    bool money = false;
    for (const auto& [field, a] : m.mapping) {
        if (!schema) break;
        for (const intake::SchemaField& f : schema->fields)
            if (f.name == field && f.type == "num" && !money) money = has_money(rows, m, a);
    }
    return 1000 * sig + (money ? 100 : 0) + static_cast<int>(m.mapping.size()) + context_bonus(type, sheet_name);
}

void recognise(Plan& a, const std::vector<SheetView>& sheets, std::string_view label) {
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const SheetView& s = sheets[i];
        if (s.rows.empty()) continue;
        ++a.non_empty;
        intake::RecognisedSheet r = intake::recognise(s.rows, s.name, label);
        if (r.kind == intake::SheetKind::purchases) {
            a.purchases.push_back({s.name, s.rows});
            continue;
        }
        if (r.kind == intake::SheetKind::none) {
            a.unused.push_back(s.name);
            continue;
        }
        intake::Detection& d = r.detection;
        const std::string& type = *r.type;
        int score = evidence(type, d.mapping, s.rows, s.name);
        std::size_t c = a.choice_at(type);
        if (c == SIZE_MAX) {
            a.best.push_back(Choice{type, s.name, s.rows, d.mapping, score});
            a.best_index.push_back(i);
        } else if (score > a.best[c].score) {
            a.best[c] = Choice{type, s.name, s.rows, d.mapping, score};
            a.best_index[c] = i;
        }
        std::size_t g = a.group_at(type);
        if (g == SIZE_MAX) {
            a.groups.push_back(TypeGroup{type, {}});
            a.group_index.emplace_back();
            g = a.groups.size() - 1;
        }
        a.groups[g].sheets.push_back(GroupSheet{s.name, s.rows, std::move(d.mapping)});
        a.group_index[g].push_back(i);
    }
}

void log_recognition(const Plan& a, const ProgressLog& log) {
    if (a.best.empty()) {
        log("未能识别");
    } else {
        std::vector<std::string> parts;
        for (const Choice& c : a.best) {
            std::size_t n = a.group_size(c.type);
            parts.push_back(c.type + (n > 1 ? "(" + num(n) + "张表)" : ""));
        }
        log("识别到 " + num(a.best.size()) + " 类：" + text::join(parts, "、"));
    }
    if (!a.unused.empty()) log("未能识别 " + num(a.unused.size()) + " 张表：" + cut_join(a.unused, 16, 6));
}

// Several sheets of one type: a ledger in stretches is merged (a sheet chosen twice counts
// once); otherwise the latest month stands for the type, and payroll goes by month.
void combine_groups(Plan& a, const ProgressLog& log) {
    for (std::size_t g = 0; g < a.groups.size(); ++g) {
        const TypeGroup& group = a.groups[g];
        if (group.sheets.size() < 2) continue;
        const std::string& type = group.type;
        std::size_t c = a.choice_at(type);
        bool mergeable = in(MERGEABLE, type);
        if (mergeable) {
            LayoutKey key = layout_key(group.sheets.front().mapping);
            bool same = !key.empty() && std::all_of(group.sheets.begin(), group.sheets.end(), [&](const GroupSheet& s) {
                return layout_key(s.mapping) == key;
            });
            if (same) {
                const GroupSheet& first = group.sheets.front();
                Rows rows(first.rows.begin(), first.rows.end());
                // Sheets named for different months are different months however alike
                // their rows (a fixed monthly fee); a repeat within one month is a copy.
                auto month_of = [](const GroupSheet& s) { return sheet_month(intake::own_sheet_name(s.sheet)); };
                std::vector<std::pair<Signature, int>> seen{{signature(first.rows, first.mapping), month_of(first)}};
                for (std::size_t i = 1; i < group.sheets.size(); ++i) {
                    const GroupSheet& s = group.sheets[i];
                    const Signature sig = signature(s.rows, s.mapping);
                    const int month = month_of(s);
                    const bool copy = std::any_of(seen.begin(), seen.end(), [&](const auto& e) {
                        return e.first == sig && (e.second == month || e.second < 0 || month < 0);
                    });
                    if (copy) continue;
                    seen.emplace_back(sig, month);
                    auto data = data_rows(s.rows, s.mapping);
                    rows.insert(rows.end(), data.begin(), data.end());
                }
                a.merged_rows.push_back(std::move(rows));
                a.best[c].rows = a.merged_rows.back();
                a.best[c].mapping = first.mapping;
                a.merged.insert(type);
                log(type + "：" + num(group.sheets.size()) + " 张表合并分析");
                continue;
            }
        }
        if (!mergeable && !in(SNAPSHOT, type)) continue;
        int top = 0;
        std::size_t latest = SIZE_MAX;
        for (std::size_t i = 0; i < group.sheets.size(); ++i) {
            int m = sheet_month(intake::own_sheet_name(group.sheets[i].sheet));
            if (m > top) {
                top = m;
                latest = i;
            }
        }
        if (latest != SIZE_MAX) {
            const GroupSheet& s = group.sheets[latest];
            a.best[c].sheet = s.sheet;
            a.best[c].rows = s.rows;
            a.best[c].mapping = s.mapping;
            a.best_index[c] = a.group_index[g][latest];
        }
        log(type + "：" + num(group.sheets.size()) + " 张表，只用「" + a.best[c].sheet + "」");
    }
}

}  // namespace

namespace detail {

HiddenSheets judge_hidden(const std::vector<SheetView>& hidden, std::string_view label) {
    HiddenSheets out;
    std::vector<std::string> lines;
    for (const SheetView& s : hidden) {
        const intake::RecognisedSheet r = intake::recognise(s.rows, s.name, label);
        const intake::Schema* schema = r.type ? intake::find_schema(*r.type) : nullptr;
        std::string why;
        if (r.kind != intake::SheetKind::report || !schema) {
            why = "认不出是哪种报表";
        } else if (intake::signature_hits(*schema, r.detection.mapping) < 2) {
            why = "像" + *r.type + "，但关键列不全";
        } else if (std::none_of(r.detection.mapping.mapping.begin(), r.detection.mapping.mapping.end(), [&](const auto& f) {
                       return std::any_of(schema->fields.begin(), schema->fields.end(), [&](const intake::SchemaField& sf) {
                           return sf.name == f.first && sf.type == "num" && has_money(s.rows, r.detection.mapping, f.second);
                       });
                   })) {
            why = "像" + *r.type + "，但金额列里没有数字";
        }
        std::size_t rows = 0;
        if (why.empty()) {
            rows = intake::count_records_of(r);
            out.read.push_back(s);
        } else {
            rows = static_cast<std::size_t>(std::count_if(s.rows.begin(), s.rows.end(), [](const Row& row) {
                return std::any_of(row.begin(), row.end(), [](const Cell& c) { return !is_empty(c); });
            }));
        }
        lines.push_back("隐藏的工作表「" + esc_text(text::head(s.name, 40)) + "」有 " + num(rows) + " 行数据，" +
                        (why.empty() ? "已按" + esc_text(*r.type) + "读入" : "未读入：" + esc_text(why)));
    }
    if (!lines.empty())
        out.notice = ui::alerts({{"warn", "有 " + num(lines.size()) + " 张隐藏的工作表有数据", text::join(lines, "；") + "。"}});
    return out;
}

// The note put in front of a tab whose type has several sheets.
std::string multi_sheet_note(const Plan& a, std::string_view type, bool merged) {
    std::size_t g = a.group_at(type);
    const TypeGroup& group = a.groups[g];
    std::vector<std::string> names;
    for (const GroupSheet& s : group.sheets) names.push_back(s.sheet);
    if (merged)
        return ui::alerts({{"good", "已合并 " + num(names.size()) + " 张表",
                            esc_text(type) + "：" + esc_join(names, SIZE_MAX) + "。这几张的明细已接在一起统一统计。"}});
    std::size_t used = a.best_index[a.choice_at(type)];
    std::vector<std::string> others;
    std::string used_name;
    for (std::size_t i = 0; i < group.sheets.size(); ++i) {
        if (a.group_index[g][i] == used)
            used_name = group.sheets[i].sheet;
        else
            others.push_back(group.sheets[i].sheet);
    }
    // Sheets that name different companies above their headers are separate books, not
    // stretches or months of one: say which company is shown.
    std::vector<std::string> companies;
    std::string used_company;
    for (std::size_t i = 0; i < group.sheets.size(); ++i) {
        std::string c = title_company(group.sheets[i].rows);
        if (a.group_index[g][i] == used) used_company = c;
        if (!c.empty() && std::find(companies.begin(), companies.end(), c) == companies.end()) companies.push_back(c);
    }
    if (companies.size() >= 2)
        return ui::alerts({{"warn",
                            "这份账里有 " + num(companies.size()) + " 家公司的" + esc_text(type) + "，本板块只显示「" +
                                esc_text(used_name) + "」" + (used_company.empty() ? "" : "（" + esc_text(used_company) + "）"),
                            esc_join(companies, SIZE_MAX) + " 是各自独立的公司，数字不能相加，所以没有合并。想看其他公司，请单独导入：" +
                                esc_join(others, SIZE_MAX)}});
    std::string reason = in(SNAPSHOT, type) ? "这类是某个时点的余额，多张相加会把同一笔算两遍" : "这几张表的列结构不一致，接不到一起";
    return ui::alerts({{"warn", "这一类有 " + num(names.size()) + " 张表，本板块只用了「" + esc_text(used_name) + "」",
                        reason + "，所以没有合并。想看其他几张，请单独导入：" + esc_join(others, SIZE_MAX)}});
}

}  // namespace detail

namespace {

// The sheet a tab reads, as its figures' basis names it: merged stretches of one ledger
// name the first and how many were joined.
std::string tab_sheet(const Plan& a, const Choice& c) {
    if (!a.merged.count(c.type)) return c.sheet;
    return c.sheet + " 等 " + num(a.group_size(c.type)) + " 张表";
}

std::string note_for(const Plan& a, std::string_view type, bool allow_merged = true) {
    if (a.group_size(type) < 2) return "";
    return detail::multi_sheet_note(a, type, allow_merged && a.merged.count(std::string(type)) > 0);
}

// The first other non-empty sheet that carries the sales detail (department or industry
// beside brand or amount in its first four rows).
std::optional<RowSpan> sales_detail(const std::vector<SheetView>& sheets, std::size_t chosen) {
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (i == chosen || sheets[i].rows.empty()) continue;
        if (intake::looks_like_sales_detail(sheets[i].rows)) return sheets[i].rows;
    }
    return std::nullopt;
}

std::vector<std::string> customer_names(const Choice* sales) {
    std::vector<std::string> names;
    if (!sales) return names;
    int col = -1;
    for (const auto& [field, assignment] : sales->mapping.mapping)
        if (field == "customer") col = assignment.col;
    if (col < 0) return names;
    std::unordered_set<std::string> seen;
    for (const Row& r : data_rows(sales->rows, sales->mapping)) {
        std::string name = text::trim(cell_text(cell_at(r, static_cast<std::size_t>(col))));
        if (!name.empty() && seen.insert(name).second) names.push_back(std::move(name));
    }
    return names;
}

// Runs the jobs on two threads side by side, each job taken by whichever thread is free.
// A job must not throw. The tabs of a long ledger each walk all of its rows, and the rows
// no longer change once the plan is made, so the second core halves the wait.
void side_by_side(std::vector<std::function<void()>>& jobs) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) jobs[i]();
    };
    std::optional<std::thread> other;
    if (jobs.size() > 1) {
        try {
            other.emplace(work);
        } catch (const std::system_error&) {
            // No second thread to be had: this one does all of the jobs.
        }
    }
    work();
    if (other) other->join();
}

// The file and the sheet a basis names: the generator's sheet or the tab's, where a
// combined run's "<file stem>·<sheet>" goes back to the file it was read from.
void locate(Basis& b, std::string_view tab_sheet, const std::vector<std::string>& sources) {
    if (b.sheet.empty()) b.sheet = tab_sheet;
    if (sources.size() == 1) {
        b.file = fs::path(sources.front()).filename().string();
        return;
    }
    for (const std::string& src : sources) {
        const fs::path p(src);
        const std::string stem = p.stem().string() + "·";
        if (b.sheet.size() > stem.size() && b.sheet.compare(0, stem.size(), stem) == 0) {
            b.file = p.filename().string();
            b.sheet.erase(0, stem.size());
            return;
        }
    }
}

// The tab's body with the sources of its figures in the place it keeps for them.
std::string place_basis(Section& s, std::string_view tab_sheet, const std::vector<std::string>& sources) {
    for (Basis& b : s.basis) locate(b, tab_sheet, sources);
    return with_basis(std::move(s.html), s.basis);
}

struct Tabs {
    std::vector<std::pair<std::string, std::string>> tabs;
    std::vector<std::vector<Basis>> basis;  // per tab
    std::vector<std::string> failed;
    const ProgressLog& log;
    const std::vector<std::string>& sources;

    // A tab to make, or a progress line to say at its place among the tabs.
    struct Job {
        std::string failure_name;
        std::string note;
        std::function<Section()> make;
        std::string said;
        std::string sheet;  // the sheet the tab reads, for figures whose generator names none
        std::optional<Section> made;
        std::string error;  // the failure's log line
    };
    std::vector<Job> jobs;

    // A failing generator loses its own tab only; the others go on. The tab is made later,
    // beside the others: `make` must hold by value whatever lives only where it was added.
    template <typename Fn>
    void add(std::string_view failure_name, std::string_view note, Fn&& make, std::string_view sheet = "") {
        jobs.push_back(Job{std::string(failure_name), std::string(note), std::forward<Fn>(make), {}, std::string(sheet), {}, {}});
    }
    void say(std::string line) { jobs.push_back(Job{{}, {}, {}, std::move(line), {}, {}, {}}); }

    // Makes every tab added, with `also` beside them, then says and keeps the outcomes in
    // the order they were added, as if made one after the other.
    void make_all(std::function<void()> also) {
        std::vector<std::function<void()>> work;
        for (Job& j : jobs)
            if (j.make) work.emplace_back([&j] { make_one(j); });
        if (also) work.push_back(std::move(also));
        side_by_side(work);
        for (Job& j : jobs) {
            if (!j.make) {
                log(j.said);
            } else if (j.made) {
                std::string html = place_basis(*j.made, j.sheet, sources);
                tabs.emplace_back(std::move(j.made->label), j.note + html);
                basis.push_back(std::move(j.made->basis));
            } else {
                failed.push_back(j.failure_name);
                log(j.error);
            }
        }
        jobs.clear();
    }

private:
    static void make_one(Job& j) {
        try {
            j.made = j.make();
        } catch (const std::exception& e) {
            j.error = "（" + j.failure_name + " 跳过：" + text::head(e.what(), 60) + "）";
        } catch (...) {
            j.error = "（" + j.failure_name + " 跳过：未知错误）";
        }
    }
};

}  // namespace

namespace detail {

std::string notice(const Plan& a, const std::vector<std::string>& failed, std::string_view warning) {
    std::string html(warning);
    if (!a.unused.empty()) {
        std::size_t used = a.purchases.size();
        for (const TypeGroup& g : a.groups) used += g.sheets.size();
        html += ui::alerts({{"warn", "有 " + num(a.unused.size()) + " 张表没用上",
                             "本次导入共 " + num(a.non_empty) + " 张表，认出并分析了 " + num(used) + " 张；没认出来的：" +
                                 esc_join(a.unused, 18, 8) + (a.unused.size() > 8 ? "等" : "") +
                                 "。若其中有你要看的账，多半是表头格式比较特别，把文件发给我们适配即可。"}});
    }
    if (!failed.empty()) {
        std::vector<std::string> names;
        for (const auto& f : failed) names.push_back(esc_text(f));
        html += ui::alerts({{"bad", num(failed.size()) + " 个板块没能生成",
                             text::join(names, "、") + "。这是软件的问题不是你的表的问题，日志已记下，麻烦把文件发给我们。"}});
    }
    return html;
}

}  // namespace detail

namespace {

std::string local_minute() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

// The key figures the summary carries: none when they cannot be computed from these sheets.
Json summary_kpi(const Plan& a) {
    Json kpi = Json::array();
    if (!a.best.empty() || !a.purchases.empty()) {
        try {
            for (const ui::Kpi& k : overview::metrics(a.best, a.purchases)) {
                Json item = Json::object();
                item["label"] = k.label;
                if (const double* v = std::get_if<double>(&k.value))
                    item["value"] = *v;
                else
                    item["value"] = std::get<std::string>(k.value);
                item["unit"] = k.unit;
                item["tone"] = k.tone;
                kpi.push_back(std::move(item));
            }
        } catch (...) {
            kpi = Json::array();
        }
    }
    return kpi;
}

// Tabs whose headline figures the summary keeps beside the overview's.
constexpr std::array<std::string_view, 4> SUMMARY_TABS = {"资金链", "人力成本", "利润与资金", "财务报表"};

Json basis_json(const Basis& b) {
    Json item = Json::object();
    item["figure"] = b.figure;
    item["value"] = b.value;
    item["unit"] = b.unit;
    item["file"] = b.file;
    item["sheet"] = b.sheet;
    item["columns"] = b.columns;
    item["rows_used"] = b.rows_used;
    Json left = Json::object();
    for (const auto& [reason, n] : b.left_out) left[reason] = n;
    item["left_out"] = std::move(left);
    item["note"] = b.note;
    return item;
}

using TabBasis = std::vector<std::pair<std::string, std::vector<Basis>>>;

void write_summary(const fs::path& report, const Plan& a, const std::string& company, const std::vector<std::string>& labels,
                   const std::vector<std::string>& sources, Json kpi, const TabBasis& tab_basis = {}) {
    try {
        std::vector<std::string> types;
        for (const Choice& c : a.best) types.push_back(c.type);
        std::sort(types.begin(), types.end());
        Json unused = Json::array();
        for (std::size_t i = 0; i < a.unused.size() && i < 20; ++i) unused.push_back(text::head(a.unused[i], 40));
        Json j = Json::object();
        j["report"] = report.string();
        j["company"] = company;
        j["tabs"] = labels;
        j["types"] = types;
        j["unused"] = std::move(unused);
        j["kpi"] = std::move(kpi);
        j["at"] = local_minute();
        j["sources"] = sources;  // tells a later run on the same files that it may replace this report
        Json basis = Json::object(), figures = Json::object();
        for (const auto& [tab, items] : tab_basis) {
            if (items.empty()) continue;
            Json list = Json::array();
            for (const Basis& b : items) list.push_back(basis_json(b));
            if (in(SUMMARY_TABS, tab)) {
                Json shown = Json::array();
                for (const Basis& b : items) {
                    Json f = Json::object();
                    f["label"] = b.figure;
                    f["value"] = b.value;
                    f["unit"] = b.unit;
                    shown.push_back(std::move(f));
                }
                figures[tab] = std::move(shown);
            }
            basis[tab] = std::move(list);
        }
        j["figures"] = std::move(figures);
        j["basis"] = std::move(basis);
        write_atomic(summary_path(report), j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    } catch (...) {
        // The summary only serves a front page; the report stands without it.
    }
}

struct Written {
    fs::path path;
    std::string page;
};
Written write_report(const fs::path& path, std::string_view html) {
    Written w{path, ui::with_home_bar(html)};
    write_atomic(w.path, w.page);
    return w;
}

AnalysisResult run(const std::vector<SheetView>& sheets, const SheetList* original, std::string_view company,
                   const fs::path& folder, std::string_view label, const ProgressLog& log, std::string_view warning,
                   const std::vector<std::string>& sources) {
    const std::string co = clean_company(company);
    Plan a = detail::plan_sheets(sheets, label, log);
    // The period keeps reports of different years apart; the data's dates say it best.
    std::optional<std::string> period = data_period(a.best);
    if (!period) period = name_period(sources);
    auto place = [&](const std::string& stem) {
        return place_report(folder, stem + (period ? "_" + *period : ""), sources, log);
    };

    const bool has_sales = a.choice_at("销售明细") != SIZE_MAX;
    int domains = (has_sales ? 1 : 0) + (a.choice_at("应收账龄") != SIZE_MAX ? 1 : 0) +
                  (a.choice_at("库存表") != SIZE_MAX ? 1 : 0) + (a.purchases.empty() ? 0 : 1);
    Tabs t{{}, {}, {}, log, sources, {}};

    if (domains >= 2) t.add("总览", "", [&] { return overview::section(a.best, a.purchases, co); });
    if (!a.best.empty() || !a.purchases.empty())
        t.add("现金流预测", "", [&] { return cashflow::section(a.best, co, &a.groups); });
    if (const Choice* tb = find_choice(a.best, "科目余额表")) {
        // The model test is outside the guard: its failure reaches the caller.
        bool alone_partial = a.best.size() == 1 && kmye::model_mode(tb->rows, co) == "partial";
        // In a workbook of several companies' books the tab names the company its sheet names.
        const std::string own = title_company(tb->rows);
        const std::string tb_co = own.empty() ? co : clean_company(own);
        if (!alone_partial)
            t.add("利润与资金", note_for(a, "科目余额表", false), [tb, tb_co] { return kmye::section(tb->rows, tb_co); }, tb->sheet);
    }
    if (const Choice* fs_choice = find_choice(a.best, "财务报表")) {
        t.add("财务报表", "", [&] {
            if (original) return finstmt::section(*original, co);
            SheetList copy;
            for (const SheetView& s : sheets) copy.push_back(Sheet{s.name, Rows(s.rows.begin(), s.rows.end())});
            return finstmt::section(copy, co);
        }, fs_choice->sheet);
    }
    std::vector<std::string> customers;
    if (has_sales) {
        const Choice* s = &a.best[a.choice_at("销售明细")];
        auto detail = sales_detail(sheets, a.best_index[a.choice_at("销售明细")]);
        const std::string sheet = tab_sheet(a, *s);
        t.add("利润表", "", [s, &co] { return pnl::section(s->rows, s->mapping, co); }, sheet);
        t.add("盈利分析", note_for(a, "销售明细"), [s, &co, detail] { return sales::section(s->rows, s->mapping, co, detail); }, sheet);
        t.add("客户", "", [s, &co] { return customer::section(s->rows, s->mapping, co); }, sheet);
        // Only the purchase tab asks for the customers' names.
        if (!a.purchases.empty()) customers = customer_names(s);
    }
    if (!a.purchases.empty()) t.add("采购/汇率", "", [&] { return purchase::section(a.purchases, co, customers); });
    for (std::string_view type : TAB_ORDER) {
        auto r = std::find_if(SECTION_REPORTS.begin(), SECTION_REPORTS.end(),
                              [&](const TypeReport& t) { return t.type == type; });
        if (r == SECTION_REPORTS.end()) continue;  // 销售明细: its tabs come with the sales tabs
        const Choice* c = find_choice(a.best, r->type);
        if (!c) continue;
        std::size_t n = a.group_size(r->type);
        if (r->type == "工资表" && n > 1) {
            t.say(std::string(r->type) + "：按月汇总 " + num(n) + " 张表");
            t.add(r->type, "", [&a, &co, r] { return payroll::section_months(a.groups[a.group_at(r->type)].sheets, co); });
        } else {
            t.add(r->type, note_for(a, r->type), [&co, r, c] { return r->section(c->rows, c->mapping, co); }, tab_sheet(a, *c));
        }
    }

    // The summary's key figures walk the same rows as the tabs: made beside them.
    Json kpi;
    t.make_all([&] {
        try {
            kpi = summary_kpi(a);
        } catch (...) {
            kpi = Json::array();
        }
    });

    if (!t.tabs.empty()) {
        if (!a.unused.empty() || !t.failed.empty() || !warning.empty())
            t.tabs.front().second = detail::notice(a, t.failed, warning) + t.tabs.front().second;
        const bool several = domains >= 2 || a.best.size() > 1;
        std::string subtitle = "由「" + esc_text(co) + "」" + (several ? "多表" : "") + "本地生成" +
                               (several ? " · 综合经营看板" : "");
        Written report = write_report(place(std::string(several ? "策览_综合_" : "策览_") + safe_name(co)),
                                      ui::page_tabs(subtitle, t.tabs));
        std::vector<std::string> labels;
        TabBasis tab_basis;
        for (std::size_t i = 0; i < t.tabs.size(); ++i) {
            labels.push_back(t.tabs[i].first);
            tab_basis.emplace_back(t.tabs[i].first, t.basis[i]);
        }
        write_summary(report.path, a, co, labels, sources, std::move(kpi), tab_basis);
        log("✅ 报告已生成（" + text::join(labels, "、") + "）");
        std::string result = several ? "综合看板" : "报告";
        if (!several) {
            std::size_t most = 0;
            for (std::size_t i = 0; i < a.best.size(); ++i)
                if (i == 0 || a.best[i].mapping.mapping.size() > most) {
                    most = a.best[i].mapping.mapping.size();
                    result = a.best[i].type;
                }
        }
        return {report.path, result, std::move(report.page)};
    }
    if (const Choice* tb = find_choice(a.best, "科目余额表")) {
        log("按国标科目编码抽取…");
        Written report = write_report(place("策览_" + safe_name(co)), kmye::build_report(tb->rows, co));
        write_summary(report.path, a, co, {}, sources, summary_kpi(a));
        log("✅ 报告已生成");
        return {report.path, std::string("科目余额表"), std::move(report.page)};
    }
    // The page shows the first sheet as the plan judged it.
    intake::Detection d;
    if (!sheets.empty() && !sheets.front().rows.empty())
        d = intake::recognise(sheets.front().rows, sheets.front().name, label).detection;
    Written report = write_report(place("策览_识别结果"), recognition_page(d, label));
    write_summary(report.path, a, co, {}, sources, summary_kpi(a));
    log("✅ 已生成识别结果页");
    return {report.path, d.type, std::move(report.page)};
}

}  // namespace

namespace detail {

std::vector<SheetView> views_of(const SheetList& sheets) {
    std::vector<SheetView> views;
    views.reserve(sheets.size());
    for (const Sheet& s : sheets) views.push_back({s.name, s.rows});
    return views;
}

std::size_t Plan::choice_at(std::string_view type) const {
    for (std::size_t i = 0; i < best.size(); ++i)
        if (best[i].type == type) return i;
    return SIZE_MAX;
}

std::size_t Plan::group_at(std::string_view type) const {
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].type == type) return i;
    return SIZE_MAX;
}

std::size_t Plan::group_size(std::string_view type) const {
    std::size_t g = group_at(type);
    return g == SIZE_MAX ? 0 : groups[g].sheets.size();
}

Plan plan_sheets(const std::vector<SheetView>& sheets, std::string_view label, const ProgressLog& log) {
    Plan plan;
    recognise(plan, sheets, label);
    log_recognition(plan, log);
    combine_groups(plan, log);
    return plan;
}

}  // namespace detail

namespace {

// A source as the summary names it: its absolute path.
std::string source_name(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return (ec ? p : abs).lexically_normal().string();
}

bool has_rows(const SheetList& sheets) {
    return std::any_of(sheets.begin(), sheets.end(), [](const Sheet& s) { return !s.rows.empty(); });
}

// Why a file gave nothing to analyse, when there is a cause the user can act on.
std::optional<std::string> nothing_read_cause(const fs::path& path) {
    if (intake::is_encrypted(path)) return std::string(intake::kPasswordCause);
    return std::nullopt;
}

fs::path report_folder(const fs::path& source, const std::optional<fs::path>& out) {
    if (!out) return out_dir(source);
    std::error_code ec;
    fs::create_directories(*out, ec);
    if (ec) throw Error("无法建立报告目录：" + out->string());
    return fs::absolute(*out);
}

}  // namespace

void print_progress(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

AnalysisResult analyze_sheets(const SheetList& sheets, std::string_view company, const fs::path& out_dir,
                              std::string_view label, const ProgressLog& log, std::string_view warning) {
    return run(detail::views_of(sheets), &sheets, company, out_dir, label, log, warning, {std::string(label)});
}

AnalysisResult analyze_source(SheetSource& source, const ProgressLog& log) {
    log("读取数据（本地，不出本机）…");
    return analyze_sheets(source.sheets(), source.company(), source.out_dir(), source.label(), log);
}

AnalysisResult analyze(const fs::path& path, const ProgressLog& log, const std::optional<fs::path>& out) {
    log("读取文件（本地，不上传）…");
    auto book = read_cached(path);
    if (!has_rows(book->sheets))
        if (auto cause = nothing_read_cause(path)) throw Error(*cause);
    const std::string label = path.filename().string();
    std::string cut = read_cut_warning(*book, label, log);
    std::vector<SheetView> views = detail::views_of(book->sheets);
    const detail::HiddenSheets hidden = detail::judge_hidden(detail::views_of(book->hidden), label);
    views.insert(views.end(), hidden.read.begin(), hidden.read.end());
    cut += hidden.notice;
    return run(views, hidden.read.empty() ? &book->sheets : nullptr, company_of(path, book->sheets),
               report_folder(path, out), label, log, cut, {source_name(path)});
}

AnalysisResult analyze_many(const std::vector<fs::path>& given, const ProgressLog& log,
                            const std::optional<fs::path>& out) {
    std::vector<fs::path> paths;
    for (const fs::path& p : given)
        if (!p.empty()) paths.push_back(p);
    if (paths.empty()) return {};
    if (paths.size() == 1) return analyze(paths.front(), log, out);

    std::vector<std::shared_ptr<const intake::Workbook>> held;  // keeps the viewed rows alive
    std::string cuts;  // what the reader left out of each file, said on the report
    std::vector<SheetView> views;
    std::unordered_set<std::string> taken;
    std::vector<fs::path> read;  // a skipped file names neither the report nor its company
    std::vector<std::string> skipped;  // "<file>：<cause>", shown on the report as well as in the log
    std::string company;
    for (const fs::path& p : paths) {
        const std::string base = p.filename().stem().string();
        std::shared_ptr<const intake::Workbook> book;
        try {
            book = read_cached(p);
        } catch (const std::exception& e) {
            log("（跳过 " + p.filename().string() + "：" + text::head(e.what(), 40) + "）");
            continue;
        }
        std::size_t from_file = 0;
        cuts += read_cut_warning(*book, p.filename().string(), log);
        auto add = [&](std::string name, std::span<const Row> rows) {
            if (!taken.insert(name).second) {
                name += "(" + num(views.size()) + ")";
                taken.insert(name);
            }
            views.push_back({std::move(name), rows});
            ++from_file;
        };
        for (const Sheet& s : book->sheets)
            if (!s.rows.empty()) add(base + "·" + s.name, s.rows);
        std::vector<SheetView> hidden_views = detail::views_of(book->hidden);
        for (SheetView& s : hidden_views) s.name = base + "·" + s.name;
        const detail::HiddenSheets hidden = detail::judge_hidden(hidden_views, p.filename().string());
        for (const SheetView& s : hidden.read) add(s.name, s.rows);
        cuts += hidden.notice;
        if (from_file == 0) {
            skipped.push_back(p.filename().string() + "：" + nothing_read_cause(p).value_or("读不出内容"));
            log("（跳过 " + skipped.back() + "）");
            continue;
        }
        // A later file's title may name the company when the first file's does not.
        for (const Sheet& s : book->sheets)
            if (company.empty()) company = title_company(s.rows);
        held.push_back(std::move(book));
        read.push_back(p);
        log("已读 " + p.filename().string() + "（" + num(from_file) + " 个表）");
    }
    if (views.empty()) return {};
    if (company.empty()) company = company_name(read.front());
    log("共 " + num(paths.size()) + " 个文件、" + num(views.size()) + " 张表，开始判型…");
    std::vector<std::string> sources;
    for (const fs::path& p : read) sources.push_back(source_name(p));
    std::string warning = mixed_company_warning(read) + cuts;
    if (!skipped.empty()) {
        std::vector<std::string> shown;
        for (const std::string& k : skipped) shown.push_back(esc_text(text::head(k, 80)));
        warning += ui::alerts({{"warn", "有 " + num(skipped.size()) + " 个文件没读进来",
                                text::join(shown, "；") + "。这份报告里没有它们的数字。"}});
    }
    return run(views, nullptr, company, report_folder(read.front(), out), num(read.size()) + "个文件", log, warning,
               sources);
}

}  // namespace hj::dash
