/*
 * Builds four purchase-cycle workpaper panels. WP-K04, WP-K02 and WP-K05 all read the same Sample,
 * and WP-K03 groups the purchase lines by supplier. Every panel gets the status "待核实" and an HTML
 * body made of tables and notes. Each panel also records the metrics it can compute, while the
 * columns for field work are left as empty strings. WP-K04 flags each sampled batch against the
 * price-comparison threshold. WP-K02 and WP-K05 show fixed attribute tables with a scope note.
 * WP-K03 lists suppliers by purchase amount.
 */
#include "audit/control_tests.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "audit/values.hpp"
#include "core/format.hpp"
#include "core/text.hpp"
#include "workbench/components.hpp"

namespace hj::audit {

namespace {

using workbench::Col;

// Caps the WP-K03 table. The note built in wp_k03 writes the number 80 as literal text, so the two
// must be changed together.
constexpr std::size_t kSupplierRows = 80;

// Only the exact label "关联方" gets the "bad" class. Every other label is still wrapped in a span,
// with an empty class attribute.
std::string label_span(const std::string& label) {
    return std::string("<span class=\"") + (label == "关联方" ? "bad" : "") + "\">" + esc(label) + "</span>";
}

// The three columns are the attribute tested, its pass criterion and how a deviation is
// identified. Each row passed in must supply three cells in that order.
std::string attribute_table(const std::vector<std::vector<std::string>>& rows) {
    return workbench::table({"测试属性", "通过标准", "偏差如何认定"}, rows);
}

// A std::set iterates in sorted order, so the first two specs shown are the two smallest. For
// example, {A, B, C} gives "A、B…", while {A} gives "A" with no ellipsis.
std::string main_products(const std::set<std::string>& specs) {
    std::vector<std::string> first;
    for (const auto& s : specs) {
        if (first.size() == 2) break;
        first.push_back(s);
    }
    return esc(text::join(first, "、") + (specs.size() > 2 ? "…" : ""));
}

}  // namespace

// Builds one row per sampled batch, in sample order. The number column uses "%02zu", so batches
// are shown as 01, 02 and so on, and it widens to three digits from 100.
Panel wp_k04(const Sample& s) {
    std::vector<std::vector<std::string>> rows;
    std::size_t no = 0;
    for (const auto& b : s.sample) {
        char num[32];
        std::snprintf(num, sizeof num, "%02zu", ++no);
        // The threshold is inclusive: a batch whose amount equals quote_at is flagged. When
        // quote_at is unset, no batch is flagged.
        bool quote = s.quote_at && b.amt >= *s.quote_at;
        rows.push_back({"<span class=\"mono\">" + std::string(num) + "</span>", esc(b.sup),
                        "<span class=\"mono\">" + esc(b.ym) + "</span>", fmt0(static_cast<double>(b.n)), fmt(b.amt),
                        main_products(b.specs),
                        quote ? "<span class=\"gb g-todo\">应有比价</span>" : "<span class=\"gb g-out\">档下</span>",
                        label_span(b.party), "", ""});
    }
    Panel p;
    p.status = "待核实";
    // A {"header", "num"} pair marks a numeric column. A plain string is an ordinary text column.
    p.html = workbench::table({"#", "供应商", "期间", {"发票行", "num"}, {"批次金额", "num"}, "主要品名", "是否应比价",
                               "对手方性质", "比价记录（现场填）", "经办人说明（现场填）"},
                              rows) +
             sample_scope_note(s, "总体中达到应比价档（≥ " + fmt(s.quote_at) + " 元）的共 <b>" +
                                      fmt0(static_cast<double>(s.need_quote_n)) + "</b> 个批次 / <b>" + fmt(s.need_quote_amt) +
                                      "</b> 元，缺失率按样本推断至总体。") +
             workbench::note(
                 "<b>后两栏是空的，这是有意的。</b>工具不知道某个批次有没有比价记录——那张纸不在任何系统里。填满这两栏并逐笔取得经办人签字，"
                 "本底稿才从 L2 升到 L3，WP-C01/C04 的结论才能从「方向性判断」改「已确认」。<br><b>重点看关联方与第三方的缺失率差</b>："
                 "整体都没有比价是管理粗放；只有关联方没有、第三方有，是定向豁免——两者在报告里的分量完全不同。");
    p.metrics["K04批次总体数"] = s.pop_n;
    p.metrics["K04样本批次数"] = s.sample.size();
    p.metrics["K04样本金额"] = s.smp_amt;
    // Coverage is written as JSON null rather than omitted when the sample has no coverage figure,
    // so the key is always present.
    p.metrics["K04样本金额覆盖率"] = s.cover ? Json(*s.cover) : Json(nullptr);
    p.metrics["K04应比价总体批次数"] = s.need_quote_n;
    p.metrics["K04应比价总体金额"] = s.need_quote_amt;
    // Only the labels "关联方" and "第三方" are counted. Batches labelled as candidates fall into
    // neither count.
    p.metrics["K04关联方样本批次数"] = s.party_count("关联方");
    p.metrics["K04第三方样本批次数"] = s.party_count("第三方");
    return p;
}

// The body is static text apart from the sample scope note and the tolerable rate. The rate is
// passed to pct even when it is unset. The only metric recorded is the sample size.
Panel wp_k02(const Sample& s, std::optional<double> tolerable_rate) {
    Panel p;
    p.status = "待核实";
    p.html =
        attribute_table({
            {"请购单存在且经审批", "样本批次内每笔采购能调出请购单，审批栏有签字或系统审批记录", "缺请购单、或有单无审批签字"},
            {"审批人在授权范围内", "审批人与金额档位符合 R-23 授权审批权限表", "越档审批，或审批人不在权限表内"},
            {"审批在先", "审批日期 ≤ 采购订单日期 ≤ 入库日期", "先采购后补审批（审批日期晚于订单或入库）"},
            {"关联方采购同规则", "关联方采购与第三方走同一审批链路", "关联方采购跳过某一节点，或由不同人审批"},
        }) +
        sample_scope_note(s, "<b>与 WP-K04 同一批样本</b>——一次调档，同时填 K02/K04/K05 三张底稿的属性栏。分三次去要同一批单据，客户配合度会迅速归零。") +
        workbench::note("<b>判定规则</b>：样本偏差率 = 偏差笔数 ÷ 样本笔数。超过 audit_spec 的可容忍偏差率 <b>" + pct(tolerable_rate) +
                        "</b> 即判该控制运行无效，不得据此缩小实质性程序范围。<br>公司现无书面采购制度（见 WP-I01），因此本底稿的第一步是先按 WP-K01 "
                        "穿行结果把「现行做法」写成文字，再拿它当测试基准——没有基准就没有偏差，这一步不能省。");
    p.metrics["K02样本批次数"] = s.sample.size();
    return p;
}

// Shares the WP-K04 sample and records only its size. The attribute rows separate a missing
// document from a mismatch, matching the note's rule.
Panel wp_k05(const Sample& s) {
    Panel p;
    p.status = "待核实";
    p.html = attribute_table({
                 {"订单存在", "样本批次内每笔采购能调出采购订单", "无订单直接开票付款"},
                 {"验收单/入库单存在", "能调出验收单或入库单，且有验收人签字", "缺验收留痕"},
                 {"四项一致", "数量、单价、规格、对手方在三方单据上一致", "任一项不一致"},
                 {"差异后续处理", "不一致的笔次有书面差异说明并经审批", "差异照付、无人处理"},
             }) +
             sample_scope_note(s, "<b>与 WP-K04 同一批样本。</b>三单齐不齐是虚构采购最直接的落点，也是 WP-G04（发票品名与实物一致性）的前置——连入库单都调不出来，品名比对无从谈起。") +
             workbench::note("<b>注意区分「缺单」与「不一致」。</b>缺单是控制没执行，不一致是控制执行了但没起作用——前者改流程，后者查人。底稿上必须分开记，不能都写成「异常」。");
    p.metrics["K05样本批次数"] = s.sample.size();
    return p;
}

// Aggregates purchase lines per supplier grouping key. It tracks the line count, the total amount
// and the first and last dates, and keeps the longest display name seen.
Panel wp_k03(const Lines& purchases, const PartyLookup& parties) {
    struct Group {
        std::string name;
        long long lines = 0;
        double amt = 0;
        std::optional<Date> first, last;
    };
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> at;
    // Caches the display name and the key for each distinct written seller text. Each text
    // therefore calls parties.display and parties.key only once.
    std::unordered_map<std::string, std::pair<std::string, std::string>> names;  // written -> (display, key)
    for (const Record& r : purchases) {
        std::string written = name_text(r.get("seller"));
        auto nit = names.find(written);
        if (nit == names.end()) {
            std::string shown = parties.display(written);
            nit = names.emplace(written, std::make_pair(shown, parties.key(shown))).first;
        }
        const auto& [shown, k] = nit->second;
        // Lines whose seller has no display name are skipped entirely. They add nothing to any
        // group or to the supplier count.
        if (shown.empty()) continue;
        // Maps the key to an index into groups rather than a pointer, because groups reallocates
        // as it grows.
        auto [it, fresh] = at.try_emplace(k, groups.size());
        if (fresh) {
            groups.emplace_back();
            groups.back().name = shown;
        }
        Group& g = groups[it->second];
        keep_longer(g.name, shown);
        ++g.lines;
        // A missing amount adds 0, but the line still counts toward the number of lines.
        g.amt += num(r.get("amount")).value_or(0);
        // Lines without a parseable date still count toward lines and amount. They simply leave
        // first and last unchanged.
        if (auto d = date(r.get("date"))) {
            if (!g.first || *d < *g.first) g.first = d;
            if (!g.last || *d > *g.last) g.last = d;
        }
    }
    std::vector<const Group*> order;
    // Pointers are taken only after groups has stopped growing, so they stay valid.
    for (const auto& g : groups) order.push_back(&g);
    // Sorts by descending amount. stable_sort keeps first-appearance order among equal amounts.
    std::stable_sort(order.begin(), order.end(), [](const Group* a, const Group* b) { return a->amt > b->amt; });

    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < order.size() && i < kSupplierRows; ++i) {
        const Group& g = *order[i];
        // The related-party status is looked up by the kept display name, not by the grouping key.
        rows.push_back({esc(g.name), label_span(party_label(parties.status(g.name))), g.first ? iso_date(*g.first) : "",
                        g.last ? iso_date(*g.last) : "", fmt0(static_cast<double>(g.lines)), fmt(g.amt), "", ""});
    }
    // Counts every supplier group, including those beyond the rows shown in the table.
    std::string n = "发票对手方共 <b>" + std::to_string(groups.size()) + "</b> 家";
    n += groups.size() > kSupplierRows ? "，表内只列金额最大的 80 家，完整清单请导出底稿包。" : "。";
    n += "<br><b>这张表只是比对的左半边。</b>合格名录与准入评审记录（R-02）尚未取得，右两栏现场填。<br><b>核心比对</b>：① 有交易但不在名录内的供应商有几家、占多少钱；"
         "② 关联方供应商的准入评审日期是否晚于首次交易日期——若晚于，说明是先做生意后补手续，准入控制形同虚设。";
    Panel p;
    p.status = "待核实";
    p.html = workbench::table({"供应商（工商口径归一）", "性质", "首次交易", "末次交易", {"笔数", "num"}, {"金额", "num"},
                               "在合格名录内（现场填）", "准入评审日期（现场填）"},
                              rows) +
             workbench::note(n);
    p.metrics["K03供应商家数"] = groups.size();
    return p;
}

}  // namespace hj::audit
