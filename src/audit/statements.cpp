/*
 * Three workpapers over statements and books. find_total locates the three balance-sheet totals
 * for the tie-out. scan_vat sums input VAT and transfers-out from the journal, or from the trial
 * balance when the journal shows none. wp_e05 ranks receivable balances by customer and measures
 * the share held by confirmed related parties. Each returns a Panel carrying a status, HTML and
 * metrics.
 */
#include "audit/statements.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audit/values.hpp"
#include "core/format.hpp"
#include "core/text.hpp"
#include "workbench/components.hpp"

namespace hj::audit {

namespace {

using workbench::Col;

// The comparison is strict, so a gap of exactly 1.0 still counts as balanced.
constexpr double kBalanceTolerance = 1.0;     // yuan; a larger gap is an imbalance
// Equal to 1%; a rate of exactly 1% is not flagged.
constexpr double kTransferOutFlag = 0.01;     // transfer-out rate above this is flagged
// Only the largest 40 balances are listed; the totals cover every line.
constexpr std::size_t kReceivableRows = 40;

// Captions of one total, in comparable form.
std::vector<std::string> captions(std::initializer_list<const char*> raw) {
    std::vector<std::string> out;
    for (const char* c : raw) out.push_back(caption_text(c));
    return out;
}

// Exact captions are tried first, then containment. Rows are scanned outermost, so the earliest
// matching row wins, and a row whose end_bal does not read as a number is passed over.
std::optional<double> find_total(const Table& statement, const std::vector<std::string>& wanted) {
    // Comparable captions are computed once per lookup; statements are short.
    std::vector<std::string> items;
    items.reserve(statement.size());
    for (const auto& r : statement) items.push_back(caption_text(cell_text(r.get("item"))));
    for (std::size_t i = 0; i < statement.size(); ++i)
        if (std::find(wanted.begin(), wanted.end(), items[i]) != wanted.end())
            if (auto v = num(statement[i].get("end_bal"))) return v;
    for (std::size_t i = 0; i < statement.size(); ++i) {
        // Subtotal captions are excluded only in the containment pass; an exact match on such a
        // caption would still be taken.
        if (text::contains(items[i], "流动")) continue;
        for (const auto& w : wanted)
            if (text::contains(items[i], w))
                if (auto v = num(statement[i].get("end_bal"))) return v;
    }
    return std::nullopt;
}

// The class stays empty when not bad.
std::string bold(bool bad, const std::string& inner) {
    return std::string("<b class=\"") + (bad ? "bad" : "") + "\">" + inner + "</b>";
}

struct VatFigures {
    double input = 0;
    double out = 0;
};

// Transfers-out are read from the credit side and input VAT from the debit side. Another subject
// containing "转出" is counted in neither, and missing amounts count as 0.
VatFigures scan_vat(const Table& records, const char* subject_field) {
    VatFigures f;
    for (const auto& r : records) {
        std::string subject = cell_text(r.get(subject_field));
        if (text::contains(subject, "进项税额转出"))
            f.out += num(r.get("credit_amt")).value_or(0);
        else if (text::contains(subject, "进项税") && !text::contains(subject, "转出"))
            f.input += num(r.get("debit_amt")).value_or(0);
    }
    return f;
}

}  // namespace

std::string caption_text(const std::string& item) {
    std::string s = text::remove_space(item);
    s = text::replace_all(s, "（", "(");
    s = text::replace_all(s, "）", ")");
    return s;
}

Panel wp_e03(const Table& statement) {
    static const auto kAssets = captions({"资产总计", "资产合计"});
    static const auto kLiabilities = captions({"负债合计", "负债总计"});
    static const auto kEquity = captions({"所有者权益合计", "股东权益合计", "所有者权益（或股东权益）合计"});
    auto assets = find_total(statement, kAssets);
    auto liabilities = find_total(statement, kLiabilities);
    auto equity = find_total(statement, kEquity);

    Panel p;
    p.status = "ok";
    // If any one total is missing, the status becomes "缺数据" and no metric is set.
    if (!assets || !liabilities || !equity) {
        p.status = "缺数据";
        p.html = workbench::note("未在财务报表中找到「资产总计 / 负债合计 / 所有者权益合计」三行。请确认导入的是资产负债表，且未被合并单元格切碎。");
        return p;
    }
    // Assets 1,000,000.50 against liabilities plus equity of 999,999.00 give a gap of 1.5, which
    // is unbalanced.
    double gap = *assets - (*liabilities + *equity);
    bool unbalanced = std::fabs(gap) > kBalanceTolerance;
    p.html = workbench::table({"项目", {"金额", "num"}},
                              {{"资产总计", fmt(*assets)},
                               {"负债合计 + 所有者权益合计", fmt(*liabilities + *equity)},
                               {"<b>差额</b>", bold(unbalanced, fmt(gap))}}) +
             workbench::note(unbalanced ? bold(true, "不平 " + fmt(gap)) + "。请逐科目核对借贷方向（常见原因是往来科目符号错误），更正后重出报表。"
                                        : std::string("平"));
    // The absolute gap is recorded even when it is within tolerance.
    p.metrics["资产负债表不平金额"] = std::fabs(gap);
    return p;
}

std::optional<Panel> wp_g01(const Dataset& ds) {
    VatFigures f = scan_vat(ds.table("凭证序时簿"), "subject");
    const char* source = "凭证序时簿";
    // Falls back only when the journal shows both figures as zero. A journal with transfers-out
    // but no input VAT returns nothing below without trying the trial balance.
    if (f.input == 0 && f.out == 0) {
        f = scan_vat(ds.table("科目余额表"), "subj_name");
        source = "科目余额表";
    }
    // Also avoids dividing by zero. Input 200,000 with 3,000 transferred out gives 0.015, which is
    // flagged.
    if (f.input == 0) return std::nullopt;
    double rate = f.out / f.input;
    bool flagged = rate > kTransferOutFlag;

    Panel p;
    p.status = "ok";
    p.html = workbench::table({"项目", {"金额 / 比率", "num"}, "说明"},
                              {{"进项税额", fmt(f.input), std::string("取自") + source},
                               {"进项税额转出", fmt(f.out), ""},
                               {"<b>转出率</b>", bold(flagged, pct(rate)), "正常应低于 1%"}}) +
             workbench::note(flagged ? "高转出率通常对应「上游被认定为异常凭证、已抵扣进项被要求转出」——这是虚开发票链条最常见的落地痕迹。须调取对应的税务事项通知书并核查上游企业当前状态。"
                                     : "在正常区间。");
    p.metrics["进项税额转出"] = f.out;
    p.metrics["进项税额转出率"] = rate;
    return p;
}

// Rows with an unreadable or zero balance are skipped; negative balances are kept and reduce the
// total. Status is looked up on the display name, not the written one.
Panel wp_e05(const Table& receivables, const PartyLookup& parties) {
    struct Line {
        std::string name;
        double balance;
        double overdue;
        bool related;
    };
    std::vector<Line> lines;
    double total = 0, related = 0;
    for (const auto& r : receivables) {
        auto bal = num(r.get("balance"));
        if (!bal || *bal == 0) continue;
        std::string name = parties.display(name_text(r.get("customer")));
        bool rel = parties.status(name) == "confirmed";
        total += *bal;
        if (rel) related += *bal;
        lines.push_back({name, *bal, num(r.get("overdue")).value_or(0), rel});
    }
    // Stable, so equal balances keep record order; negative balances sort last.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.balance > b.balance; });
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < lines.size() && i < kReceivableRows; ++i) {
        const Line& l = lines[i];
        rows.push_back({esc(l.name), fmt(l.balance), fmt(l.overdue),
                        l.related ? "<span class=\"gb g-todo\">关联方</span>" : "<span class=\"gb g-ok\">第三方</span>"});
    }
    // The share is 0 when the balances net to zero, even if lines were listed.
    double share = total != 0 ? related / total : 0;
    Panel p;
    p.status = "ok";
    p.html = workbench::table({"客户", {"应收余额", "num"}, {"超期金额", "num"}, "性质"}, rows) +
             workbench::note("应收合计 " + fmt(total) + " · 关联方占 <b>" + pct(share) + "</b>。关联方长期挂账须发函询证并评估减值计提充分性。");
    p.metrics["应收关联方占比"] = share;
    return p;
}

}  // namespace hj::audit
