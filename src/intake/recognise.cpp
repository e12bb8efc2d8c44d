#include "intake/recognise.hpp"

#include <algorithm>
#include <array>

#include "core/text.hpp"
#include "intake/mapper.hpp"

namespace hj::intake {

namespace {

constexpr std::string_view kPurchaseWord = "采购";
constexpr std::string_view kNameJoint = "·";

constexpr std::string_view kTrialBalance = "科目余额表";
constexpr std::string_view kStock = "库存表";
constexpr std::string_view kSales = "销售明细";

// An account code of the profit-and-loss classes (5xxx, 6xxx in either chart).
bool is_pnl_code(std::string_view code) {
    const std::string c = text::trim(code);
    if (c.size() < 4 || !std::all_of(c.begin(), c.begin() + 4, [](char ch) { return ch >= '0' && ch <= '9'; }))
        return false;
    return c[0] == '5' || c[0] == '6';
}

// A balance table that carries a quantity beside each account's closing amount is the
// quantity-and-amount ledger of stock accounts: a trial balance keeps no quantities. Any
// profit-and-loss account among its rows says it is a trial balance after all.
void settle_quantity_ledger(std::span<const Row> rows, Detection& d) {
    if (!d.type || *d.type != kTrialBalance) return;
    auto stock = std::find_if(d.candidates.begin(), d.candidates.end(), [](const Candidate& c) { return c.type == kStock; });
    if (stock == d.candidates.end()) return;
    const FieldMapping& m = stock->res;
    const int code = column_of(m, "inv_account");
    if (code < 0 || column_of(m, "inv_qty") < 0 || column_of(m, "inv_amount") < 0) return;
    for (std::size_t r : record_rows(rows, m))
        if (is_pnl_code(cell_text(field_cell(rows[r], code)))) return;
    d.type = std::string(kStock);
    d.mapping = m;
    d.best = static_cast<std::size_t>(stock - d.candidates.begin());
}

constexpr std::string_view kStatement = "财务报表";
constexpr std::size_t kStatementScanRows = 200;

// Line items a balance sheet, an income statement or a cash-flow statement always carries.
constexpr auto STATEMENT_ITEMS = std::to_array<std::string_view>({
    "货币资金", "应收账款", "存货", "固定资产", "资产总计", "资产合计", "负债合计", "所有者权益合计", "股东权益合计",
    "未分配利润", "实收资本", "短期借款", "应付账款", "流动资产合计", "流动负债合计", "营业收入", "营业成本", "营业利润",
    "利润总额", "净利润", "销售费用", "管理费用", "财务费用", "经营活动", "投资活动", "筹资活动", "现金及现金等价物",
});

// A form laid out like a statement (项目 beside 本期 / 期末 columns), such as a social
// insurance or tax return, is no financial statement unless its rows hold at least two of
// a statement's line items: read as one it would show a statement of zeros.
void settle_statement_form(std::span<const Row> rows, Detection& d) {
    if (!d.type || *d.type != kStatement) return;
    std::array<bool, STATEMENT_ITEMS.size()> seen{};
    int hits = 0;
    const std::size_t from = static_cast<std::size_t>(std::max(d.mapping.header_row, 0));
    for (std::size_t r = from; r < rows.size() && r < from + kStatementScanRows; ++r)
        for (const Cell& c : rows[r]) {
            if (!is_text(c)) continue;
            const std::string t = norm_text(text_of(c));  // 资 产 总 计 is 资产总计
            for (std::size_t i = 0; i < STATEMENT_ITEMS.size(); ++i)
                if (!seen[i] && text::contains(t, STATEMENT_ITEMS[i])) {
                    seen[i] = true;
                    if (++hits >= 2) return;
                }
        }
    d.type.reset();
}

}  // namespace

std::string own_sheet_name(std::string_view full_name) {
    std::size_t at = full_name.rfind(kNameJoint);
    return std::string(at == std::string_view::npos ? full_name : full_name.substr(at + kNameJoint.size()));
}

bool looks_like_purchase(std::span<const Row> rows) {
    for (std::size_t r = 0; r < rows.size() && r < kPurchaseTestRows; ++r) {
        std::string joined;
        for (const Cell& c : rows[r])
            if (!is_empty(c)) joined += cell_text(c);
        int hits = 0;
        for (const std::string& w : find_group(PURCHASE_LEDGER, "head_words")->words) hits += text::contains(joined, w) ? 1 : 0;
        if (hits >= 2) return true;
    }
    return false;
}

bool looks_like_sales_detail(std::span<const Row> rows) {
    const std::span<const Row> head = rows.first(std::min<std::size_t>(rows.size(), 4));
    auto any_row = [&](std::string_view group) {
        return std::any_of(head.begin(), head.end(), [&](const Row& r) { return group_column(r, kSales, group) >= 0; });
    };
    return any_row("detail_sheet_by") && any_row("detail_sheet_of");
}

RecognisedSheet recognise(std::span<const Row> rows, std::string_view sheet_name, std::string_view file_context) {
    RecognisedSheet out;
    out.rows = rows;
    out.context = std::string(file_context) + " " + std::string(sheet_name);
    out.detection = detect_type(rows.first(std::min(rows.size(), kRecognitionRows)), out.context);
    settle_quantity_ledger(rows, out.detection);
    settle_statement_form(rows, out.detection);
    out.type = out.detection.type;
    // The purchase ledger is judged by the sheet's own name, so a file name holding 采购
    // does not turn every well-formed sheet of it into purchases; the fallback for a sheet
    // nothing else claims takes the whole name shown.
    if (text::contains(own_sheet_name(sheet_name), kPurchaseWord) && looks_like_purchase(rows)) {
        out.kind = SheetKind::purchases;
    } else if (out.detection.type) {
        out.kind = SheetKind::report;
    } else if (text::contains(sheet_name, kPurchaseWord)) {
        out.kind = SheetKind::purchases;
    }
    return out;
}

std::vector<std::size_t> record_rows(std::span<const Row> rows, const FieldMapping& mapping, bool keep_totals) {
    std::vector<std::size_t> out;
    if (mapping.header_row < 0) return out;
    std::vector<std::size_t> cols;
    cols.reserve(mapping.mapping.size());
    for (const auto& [field, a] : mapping.mapping) cols.push_back(static_cast<std::size_t>(std::max(a.col, 0)));
    for (std::size_t r = static_cast<std::size_t>(mapping.header_row) + 1; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (!keep_totals && is_total_row(row)) continue;
        if (std::all_of(cols.begin(), cols.end(), [&](std::size_t col) { return is_empty(cell_at(row, col)); }))
            continue;
        out.push_back(r);
    }
    return out;
}

int column_of(const FieldMapping& mapping, std::string_view field) {
    for (const auto& [name, a] : mapping.mapping)
        if (name == field) return a.col;
    return -1;
}

const Cell& field_cell(const Row& row, int col) {
    static const Cell null_cell{};
    return col < 0 ? null_cell : cell_at(row, static_cast<std::size_t>(col));
}

std::vector<int> group_columns(std::span<const std::string> labels, std::string_view type, std::string_view group) {
    std::vector<int> out;
    const ColumnGroup* g = find_group(type, group);
    if (!g) return out;
    std::vector<std::string> trimmed;
    trimmed.reserve(labels.size());
    for (const std::string& l : labels) trimmed.push_back(text::trim(l));
    auto holds = [&](const std::string& label, const std::string& w) {
        return g->whole_label ? label == w : text::contains(label, w);
    };
    auto holds_any = [](const std::string& label, const std::vector<std::string>& words) {
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return text::contains(label, w); });
    };
    auto also = [&](const std::string& label) {
        return std::all_of(g->also.begin(), g->also.end(), [&](const std::string& w) { return text::contains(label, w); }) &&
               !holds_any(label, g->none);
    };
    if (g->ranked) {
        for (const std::string& w : g->words)
            for (bool avoided : {false, true})
                for (std::size_t p = 0; p < trimmed.size(); ++p)
                    if (holds(trimmed[p], w) && also(trimmed[p]) && holds_any(trimmed[p], g->avoid) == avoided)
                        return {static_cast<int>(p)};
        return out;
    }
    // The tier of a label: the first preference list it holds a word of, the rest after
    // them; an avoided label ranks below every label that is not.
    auto tier = [&](const std::string& label) {
        std::size_t t = 0;
        while (t < g->prefer.size() && !holds_any(label, g->prefer[t])) ++t;
        return holds_any(label, g->avoid) ? t + g->prefer.size() + 1 : t;
    };
    std::size_t best_tier = SIZE_MAX;
    for (std::size_t p = 0; p < trimmed.size(); ++p) {
        const std::string& label = trimmed[p];
        if (!std::any_of(g->words.begin(), g->words.end(), [&](const std::string& w) { return holds(label, w); })) continue;
        if (!also(label)) continue;
        if (g->every) {
            out.push_back(static_cast<int>(p));
            continue;
        }
        if (const std::size_t t = tier(label); t < best_tier) {
            best_tier = t;
            out = {static_cast<int>(p)};
            if (t == 0) break;
        }
    }
    return out;
}

std::vector<int> group_columns(const Row& header, std::string_view type, std::string_view group) {
    std::vector<std::string> labels;
    labels.reserve(header.size());
    for (const Cell& c : header) labels.push_back(cell_text(c));
    return group_columns(labels, type, group);
}

int group_column(std::span<const std::string> labels, std::string_view type, std::string_view group) {
    const std::vector<int> cols = group_columns(labels, type, group);
    return cols.empty() ? -1 : cols.front();
}

int group_column(const Row& header, std::string_view type, std::string_view group) {
    const std::vector<int> cols = group_columns(header, type, group);
    return cols.empty() ? -1 : cols.front();
}

bool in_group(std::string_view label, std::string_view type, std::string_view group) {
    const std::string one[] = {std::string(label)};
    return !group_columns(one, type, group).empty();
}

std::vector<Record> records_of(const RecognisedSheet& sheet, std::shared_ptr<const void> owner) {
    if (!sheet.type) return {};
    return records(sheet.rows, sheet.mapping(), false, std::move(owner));
}

std::size_t count_records_of(const RecognisedSheet& sheet) {
    return sheet.type ? count_records(sheet.rows, sheet.mapping()) : 0;
}

}  // namespace hj::intake
