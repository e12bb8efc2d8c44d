// The account-balance report's pages (full, balance-only and guidance) and its dashboard
// tab, which is the full page's body restyled for the dashboard frame.
#include <cmath>
#include <algorithm>
#include <string>

#include "core/text.hpp"
#include "dashboards/basis.hpp"
#include "dashboards/generators.hpp"
#include "dashboards/ledger/kmye.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash::kmye {

namespace {

// The page's own look; cards, alerts and headings use the dashboards' class names so the
// body reads the same when it is shown as a dashboard tab.
constexpr std::string_view STYLE = R"(
*{box-sizing:border-box}
body{margin:0;background:#eef1f6;color:#1a2332;font:14px/1.5 "Microsoft YaHei","PingFang SC","Noto Sans CJK SC",sans-serif}
header{background:linear-gradient(120deg,#1f3864,#2e5496);color:#fff;padding:22px 28px}
header h1{margin:0;font-size:24px}
header h1 small{font-size:14px;font-weight:400;opacity:.85;margin-left:8px}
header .sub{margin-top:6px;font-size:13px;opacity:.9}
.wrap{max-width:1280px;margin:0 auto;padding:18px 22px 30px}
.ct{font-size:16px;font-weight:700;margin:20px 0 10px;display:flex;align-items:baseline;gap:6px}
.ct:before{content:"";display:inline-block;width:4px;height:15px;background:#2e5496;border-radius:2px;align-self:center}
.ct small{font-size:12px;font-weight:400;color:#6b7688}
.card{background:#fff;border-radius:12px;padding:16px;box-shadow:0 1px 3px rgba(20,40,80,.08)}
.grid{display:grid;gap:14px}
.kg6{grid-template-columns:repeat(6,1fr)}
.kpi .lab{color:#6b7688;font-size:13px}
.kpi .val{font-size:26px;font-weight:800;font-variant-numeric:tabular-nums}
.kpi .u{color:#6b7688;font-size:12px}
.t-blue{color:#2e5496}.t-good{color:#2f8f4e}.t-warn{color:#c98a00}.t-bad{color:#cc2b2b}.t-ink{color:#1a2332}
.alert{border-left:4px solid;border-radius:8px;padding:10px 14px;margin:8px 0}
.alert b:first-child{margin-right:6px}
.alert.bad{border-color:#cc2b2b;background:#fdeaea}.alert.bad b:first-child{color:#cc2b2b}
.alert.warn{border-color:#c98a00;background:#fff6e0}.alert.warn b:first-child{color:#c98a00}
.alert.good{border-color:#2f8f4e;background:#e6f4ea}.alert.good b:first-child{color:#2f8f4e}
.two{display:grid;grid-template-columns:3fr 2fr;gap:14px;margin-top:6px}
.two .ct{margin-top:0}
.st{width:100%;border-collapse:collapse;font-size:14px}
.st td{padding:7px 10px;border-bottom:1px solid #e3e8f0}
.st td.num{text-align:right;font-variant-numeric:tabular-nums}
.st tr.calc td{background:#f6f8fb;font-weight:700}
.st tr.net td{background:#e6f4ea;color:#2f8f4e;font-weight:800;font-size:17px}
.foot{color:#6b7688;font-size:12px;margin-top:22px;line-height:1.7}
@media(max-width:800px){.kg6{grid-template-columns:repeat(2,1fr)}.two{grid-template-columns:1fr}}
)";

// In the dashboard frame the tab keeps the frame's colours (dark scheme included).
constexpr std::string_view TAB_STYLE =
    "<style>.kmyew .st{width:100%;border-collapse:collapse}.kmyew .st td{padding:7px 10px;"
    "border-bottom:1px solid var(--line)}.kmyew .st td.num{text-align:right;font-variant-numeric:tabular-nums}"
    ".kmyew .st tr.calc td{background:var(--zebra);font-weight:700}"
    ".kmyew .st tr.net td{background:var(--goodbg);color:var(--good);font-weight:800;font-size:17px}"
    ".kmyew .kg6{grid-template-columns:repeat(3,1fr)}"
    ".kmyew .two{display:grid;grid-template-columns:3fr 2fr;gap:14px}"
    ".kmyew .foot{color:var(--sub);font-size:12px;margin-top:18px}"
    "@media(max-width:800px){.kmyew .kg6{grid-template-columns:repeat(2,1fr)}.kmyew .two{grid-template-columns:1fr}}"
    "</style>";

// The footer is added to every full and balance-only page whatever the mode, so its wording has to
// stay true for a page that has no income statement.
constexpr std::string_view FOOTER =
    "从科目余额表(国标科目编码)自动抽取生成 · 收入取累计贷方发生·成本费用取累计借方发生·资金/应收/存货/应付取期末余额 · "
    "利润总额已计入表内的营业外收支(未含资产减值/投资收益)，所得税优先取表内 6801/5701 实际数、缺失时按25%估算，仅供快速判断 · "
    "本页离线自包含";

// Only the dashboard tab's partial alert uses this sentence; partial_export_page writes the same
// request out with its own bold mark-up, so a change here needs the same change there.
constexpr std::string_view ASK =
    "「麻烦导一份完整的《发生额及余额表》，要包含本期发生额（借方/贷方）和期末余额，全部科目、Excel 格式。」";

// Only "bad" and "good" get their own emoji; "warn", an empty tone or anything else falls through
// to yellow.
std::string icon(std::string_view tone) {
    if (tone == "bad") return "🔴";
    if (tone == "good") return "🟢";
    return "🟡";
}

// A figure that could not be read is unknown, not zero.
std::string shown(double v) { return std::isfinite(v) ? ui::fmt(v) : std::string("—"); }

// Each Line becomes one two-cell row. Kind "data" gets a bare <tr>; any other kind is used as the
// row's class, so only "calc" and "net" pick up the .st tr.calc / tr.net styling in STYLE and
// TAB_STYLE. Labels are escaped, and values go through shown, so a non-finite value prints as "—".
std::string lines_table(const std::vector<Line>& lines) {
    std::string out = "<table class=\"st\"><tbody>";
    for (const Line& l : lines) {
        out += l.kind == "data" ? "<tr>" : "<tr class=\"" + l.kind + "\">";
        out += "<td>" + ui::esc(std::string_view(l.label)) + "</td><td class=\"num\">" + shown(l.value) + "</td></tr>";
    }
    return out + "</tbody></table>";
}

// The title and style go in as written, so callers pass only fixed text. The document is left open
// at <body>, and each page builder closes it with "</body></html>".
std::string head(std::string_view title, std::string_view style) {
    std::string out = "<!doctype html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>";
    out += title;
    out += "</title><style>";
    out += style;
    return out + "</style></head><body>";
}

// All three parts are inserted unescaped, so callers escape company and period before passing
// them, as html and partial_export_page do. The <small> tag is dropped when small is empty; the
// guidance page passes "".
std::string band(std::string_view heading, std::string_view small, std::string_view line) {
    std::string out = "<header><h1>";
    out += heading;
    if (!small.empty()) out += "<small>" + std::string(small) + "</small>";
    out += "</h1><div class=\"sub\">";
    out += line;
    return out + "</div></header>";
}

// The accounts of a bucket as a basis names them: at most eight, then how many more.
std::string accounts_note(const std::vector<std::string>& accounts, std::string_view side) {
    // The local vector takes at most the first eight names. For example, 11 accounts give eight
    // names joined by 、, then " 等 11 个", then the side text.
    std::vector<std::string> shown(accounts.begin(), accounts.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(8, accounts.size())));
    std::string note = "科目 " + text::join(shown, "、");
    if (accounts.size() > shown.size()) note += " 等 " + std::to_string(accounts.size()) + " 个";
    return note + std::string(side);
}

// Where each key figure came from: the accounts of its bucket and the columns read; the
// profit figures from every profit-and-loss bucket.
std::vector<Basis> figure_basis(const Report& r, const Buckets& acc) {
    // Figures are matched by exact label. A figure whose label is not listed here is treated as a
    // profit figure, so these labels must stay identical to the ones build gives its Figures.
    static constexpr std::pair<std::string_view, std::string_view> kBuckets[] = {
        {"营业收入", "revenue"}, {"货币资金", "cash"}, {"应收账款", "ar"},
        {"应付账款", "ap"},      {"存货", "inventory"}, {"预付账款", "prepay"}};
    // These are the profit-and-loss buckets whose accounts and columns are merged for any figure
    // that is not a single bucket.
    static constexpr std::string_view kProfit[] = {"revenue", "cost", "tax_sur", "sell_exp", "admin_exp",
                                                   "fin_exp", "non_op_in", "non_op_out", "income_tax"};
    // A bucket missing from the map yields an empty list, so it adds no accounts or columns rather
    // than failing.
    auto of = [](const auto& map, std::string_view bucket) {
        auto it = map.find(bucket);
        return it == map.end() ? std::vector<std::string>{} : it->second;
    };
    std::vector<Basis> out;
    // Exactly one Basis is pushed per figure, so the returned list follows r.figures in order.
    for (const Figure& f : r.figures) {
        const ui::Kpi card{f.label, shown(f.value), f.unit, f.tone};
        auto b = std::find_if(std::begin(kBuckets), std::end(kBuckets), [&](const auto& k) { return k.first == f.label; });
        if (b != std::end(kBuckets)) {
            const std::vector<std::string> accounts = of(acc.accounts, b->second);
            // Revenue is the only flow bucket here; the others are period-end balances. When
            // balances_missing is set, their note is that reason plus "。" in place of an account
            // list, matching the "—" shown on their cards.
            const bool flow = b->second == "revenue";
            out.push_back(basis_of(card, of(acc.columns, b->second), accounts.size(), {},
                                   !flow && !acc.balances_missing.empty()
                                       ? acc.balances_missing + "。"
                                       : accounts_note(accounts, flow ? "的贷方发生额" : "的期末余额")));
            continue;
        }
        // Columns are de-duplicated while keeping their first-met order. Accounts are appended
        // bucket by bucket without that check, and accounts.size() counts them as appended.
        std::vector<std::string> columns, accounts;
        for (std::string_view bucket : kProfit) {
            for (const std::string& c : of(acc.columns, bucket))
                if (std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
            for (const std::string& a : of(acc.accounts, bucket)) accounts.push_back(a);
        }
        // Only 毛利率 gets the gross-margin formula; every other profit figure is described by the
        // net-profit formula.
        const std::string how = f.label == "毛利率" ? "（营业收入 − 营业成本）÷ 营业收入；"
                                                    : "营业收入 − 营业成本 − 税金及附加 − 三项费用 ± 营业外收支 − 所得税；";
        out.push_back(basis_of(card, columns, accounts.size(), {}, how + accounts_note(accounts, "")));
    }
    return out;
}

}  // namespace

// The full page body begins with the header band and then the first "<div class=\"wrap\">".
// section() slices and rewrites exactly these two marks, so their order and text must not change.
// Company and period are escaped here.
std::string html(std::string_view company, std::string_view period, const Report& r) {
    std::string out = head("策览", STYLE);
    out += band("策览", "— 老板自己看关心的账",
                "🔒 由「" + ui::esc(company) + "」科目余额表本地自动生成 · " + ui::esc(period) + " · 数据不出本机");
    out += "<div class=\"wrap\">";
    // The banner is set for balance-only reports and goes above the key figures.
    if (r.banner)
        out += ui::alerts({{"warn", "🟡 仅期末余额",
                            "此表只有期末余额、缺「本期发生额」，<b>无法计算利润表</b>；以下为资金/资产快照。"
                            "如需完整经营报告，请向财务索取含本期发生额的「发生额及余额表」。"}});
    out += ui::title("核心指标");
    std::vector<ui::Kpi> cards;
    for (const Figure& f : r.figures) cards.push_back({f.label, shown(f.value), f.unit, f.tone});
    out += ui::kpi_row(cards, "kg6");
    // The slot is emitted right after the key-figure row. build_report passes this page, together
    // with figure_basis's list, to with_basis.
    out += kBasisSlot;
    out += ui::title("经营体检结论 · 老板必看");
    std::vector<ui::Alert> items;
    // Each conclusion's message is escaped, but its tag is inserted as given after the tone's
    // emoji.
    for (const Conclusion& c : r.checks) items.push_back({c.tone, icon(c.tone) + " " + c.tag, ui::esc(std::string_view(c.message))});
    out += ui::alerts(items);
    // The income statement goes in the wider 3fr column and the cash chain in the 2fr one; below
    // 800px wide they stack.
    out += "<div class=\"two\"><div class=\"card\">" + ui::title("利润表", "（会计口径·万元）") + lines_table(r.income) +
           "</div><div class=\"card\">" + ui::title("资金链快照", "（期末余额·万元）") + lines_table(r.cash_chain) +
           "</div></div>";
    out += "<div class=\"foot\">" + std::string(FOOTER) + "</div>";
    return out + "</div></body></html>\n";
}

// The reasons are checked in order. With no flow or balance columns at all, the first message is
// used. With columns but no top-level codes (n_top 0), the second is used. Otherwise the third:
// for example, balances with no flows and n_top 3 give the "only some accounts' balances" message.
std::string partial_export_page(std::string_view company, std::string_view period, const Diagnosis& d) {
    std::string reason;
    if (!d.has_endbal && !d.has_flow) reason = "本表未检测到「期末余额」或「本期发生额」列。";
    else if (d.n_top == 0)
        reason = "本表未检测到标准一级科目（如 1002 银行存款、6001 主营业务收入），多为某一往来科目的明细导出。";
    else reason = "本表只有部分科目的期末余额，缺少经营分析所需的收入/成本发生额。";
    // STYLE is reused with the guidance page's own classes appended, and cards get a bottom margin
    // because they stack here.
    std::string out = head("策览 · 需要完整的表", std::string(STYLE) +
                                                     ".ask{background:#e6f4ea;border-radius:8px;padding:12px 14px;"
                                                     "font-size:15px;margin:8px 0}.tip{color:#6b7688;margin:8px 0}"
                                                     ".hints div{margin:4px 0}.card{margin-bottom:14px}");
    out += band("策览 · 这份表还差点料", "",
                "🔒 " + ui::esc(company) + " · " + ui::esc(period) + " · 本地识别，数据不出本机");
    out += "<div class=\"wrap\"><div class=\"card\"><h2 class=\"ct\">🟡 暂时出不了经营报告</h2><p>" + reason +
           "</p></div>";
    out += "<div class=\"card\"><h2 class=\"ct\">给财务发这句话就行 👇</h2><div class=\"ask\">"
           "「麻烦导一份<b>完整的《发生额及余额表》</b>，要包含<b>本期发生额（借方/贷方）</b>和<b>期末余额</b>，"
           "全部科目、Excel 格式。」</div>"
           "<div class=\"tip\">用友/金蝶都能一键导出这种表。拿到后再点「导入我的账」，即可看到：利润表 + 资金链 + 经营体检。</div>"
           "<div class=\"hints\"><div>✅ 要的是「发生额及余额表」，不是「保证金对账表 / 单科目明细」</div>"
           "<div>✅ 期间选你想看的月份或区间</div><div>✅ 科目范围选「全部」</div></div></div>";
    return out + "</div></body></html>\n";
}

// A partial sheet reads the rows twice, once in model and once in diagnose; a full or balance
// sheet gets the report page with its per-figure basis.
std::string build_report(RowSpan rows, std::string_view company, std::string_view period) {
    Model m = model(rows);
    if (m.mode == "partial") return partial_export_page(company, period, diagnose(rows));
    const Report r = build(m.acc, m.mode);
    return with_basis(html(company, period, r), figure_basis(r, m.acc));
}

// model runs in full just to return its mode; company and period are unused.
std::string model_mode(RowSpan rows, std::string_view, std::string_view) { return model(rows).mode; }

// The tab's partial message picks between only two reasons and does not look at n_top, unlike
// partial_export_page.
Section section(RowSpan rows, std::string_view company, std::string_view period) {
    Model m = model(rows);
    if (m.mode == "partial") {
        const Diagnosis d = diagnose(rows);
        std::string reason = (!d.has_endbal && !d.has_flow) ? "本表未检测到「期末余额」或「本期发生额」列。"
                                                             : "本表缺少经营分析所需的收入/成本发生额。";
        return {std::string(TAB), ui::title("财务体检", ui::esc(company)) +
                                      ui::alerts({{"warn", "这份科目余额表还差点料",
                                                   reason + "<br>给财务发这句话就行：" + std::string(ASK)}})};
    }
    const Report r = build(m.acc, m.mode);
    const std::string page = html(company, period, r);
    // The slice runs from just after the first "</header>" to the last "</body>". It keeps the
    // wrap div together with its closing </div>, and drops the page's head, style and band.
    const std::size_t from = page.find("</header>") + std::string_view("</header>").size();
    const std::size_t to = page.rfind("</body>");
    std::string body = page.substr(from, to - from);
    const std::string wrap = "<div class=\"wrap\">";
    // Only the first wrap div is renamed. This lets TAB_STYLE's .kmyew rules and the frame's
    // colour variables apply in place of the page's own layout.
    if (auto at = body.find(wrap); at != std::string::npos) body.replace(at, wrap.size(), "<div class=\"kmyew\">");
    // The tab gets the same basis list as the standalone page, computed from the same report.
    return {std::string(TAB), std::string(TAB_STYLE) + body, figure_basis(r, m.acc)};
}

}  // namespace hj::dash::kmye
