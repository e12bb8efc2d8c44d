// The profit-and-loss tab: figures from the sales records and the extra expense columns,
// then a page whose script recalculates the statement from what the owner types in.
#include "dashboards/ledger/pnl.hpp"

#include <array>

#include "core/json.hpp"
#include "core/text.hpp"
#include "dashboards/ledger/figures.hpp"
#include "dashboards/trade/sales.hpp"
#include "dashboards/ui.hpp"
#include "intake/adapters.hpp"
#include "intake/recognise.hpp"

namespace hj::dash::pnl {

namespace {

using ledger::one;
using ledger::round1;
using ledger::wan1;

// The extra columns of a sales ledger that the statement adds up, by their column group.
struct ExtraColumn {
    // Pointer to the Statement field that receives this column's total, so the one loop in
    // sum_cols fills all four fields.
    double Statement::*sum;
    // Column group name handed to intake::group_column, which looks it up in the header row under
    // the 销售明细 heading.
    std::string_view group;
};
// Of the four, only vat never becomes a statement line. compute uses surtax, freight and other as
// the data values of the surtax, sell_d and adm_d lines, while vat reaches the page only through
// the note that body writes.
constexpr std::array<ExtraColumn, 4> EXTRA_COLUMNS = {{
    {&Statement::surtax, "surtax"},
    {&Statement::freight, "freight"},
    {&Statement::other, "other_cost"},
    {&Statement::vat, "vat"},  // shown in a note only: VAT is outside the statement
}};

// With no usable header row, all four fields keep their defaults; a group whose column is not
// found leaves its own field untouched and the others are still summed.
void sum_cols(RowSpan rows, const FieldMapping& res, Statement& s) {
    // A header row below zero or past the end means none was found; returning here keeps
    // rows[res.header_row] in range.
    if (res.header_row < 0 || static_cast<std::size_t>(res.header_row) >= rows.size()) return;
    const Row& header = rows[res.header_row];
    for (const ExtraColumn& x : EXTRA_COLUMNS) {
        const int col = intake::group_column(header, "销售明细", x.group);
        if (col < 0) continue;
        double total = 0;
        // Only rows under the header are summed, so rows above it and the header itself never
        // count.
        for (std::size_t r = static_cast<std::size_t>(res.header_row) + 1; r < rows.size(); ++r) {
            // Total rows are skipped, so a sheet that ends with its own 合计 line is not counted
            // twice.
            if (intake::is_total_row(rows[r])) continue;
            total += ui::num(cell_at(rows[r], static_cast<std::size_t>(col)));
        }
        // Stored through the member pointer in the same 万元, one-decimal form as the other
        // Statement figures.
        s.*x.sum = wan1(total);
    }
}

// Styles for the scenario bar, the two-column layout and the statement table. The classes calc,
// ebt, net, tg d and tg i are the ones the script's render() puts on rows and tags, and is-input
// marks the yellow cells whose edits trigger recalc().
constexpr std::string_view STYLE = R"(<style>
.pnlbar{display:flex;flex-wrap:wrap;gap:8px;align-items:center;margin:10px 0}
.pnlbar .scn{border:1px solid var(--line);background:var(--card);color:var(--ink);border-radius:8px;padding:6px 12px;cursor:pointer;font:inherit}
.pnlbar .scn.on{background:var(--blue);border-color:var(--blue);color:#fff}
.pnlcols{display:grid;grid-template-columns:3fr 2fr;gap:14px}
@media(max-width:820px){.pnlcols{grid-template-columns:1fr}}
.is-table{width:100%;border-collapse:collapse;font-size:14px}
.is-table th{background:var(--navy);color:#fff;padding:7px 10px;text-align:left}
.is-table td{padding:7px 10px;border-bottom:1px solid var(--line)}
.is-table td.v{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
.is-table tr.calc td{background:var(--zebra);font-weight:700}
.is-table tr.ebt td{border-top:2px solid var(--navy)}
.is-table tr.net td{background:var(--goodbg);font-size:17px;font-weight:800}
.is-table .nt{display:block;color:var(--sub);font-size:12px;font-weight:400}
.is-table .tg{display:inline-block;font-size:11px;border-radius:4px;padding:0 5px;margin-left:6px;font-weight:400}
.is-table .tg.d,.pnlnote .tg.d{background:var(--goodbg);color:var(--good)}
.is-table .tg.i,.pnlnote .tg.i{background:var(--warnbg);color:var(--warn)}
.pnlnote .tg{display:inline-block;font-size:12px;border-radius:4px;padding:0 6px;margin-right:4px}
.is-input{width:110px;text-align:right;background:#fff8d6;color:#1a2332;border:1px solid var(--warn);border-radius:6px;padding:4px 6px;font:inherit}
</style>)";

// Recalculates on every edit. Values are 万元; every result is rounded to one decimal
// before it is used further, as the statement prints it.
constexpr std::string_view SCRIPT = R"JS(
var U = {};
var RESET = ["sell_i","adm_i","rd","fin","oth_in","noe_in","noe_ex"];
function f1(v){ if (v === null || v === undefined || isNaN(v)) return "—";
  return Number(v).toLocaleString("zh-CN",{maximumFractionDigits:1}); }
function r1(x){ return Math.round(x * 10) / 10; }
function values(){
  var v = {};
  L.forEach(function(l){ if (l.val !== undefined && l.val !== null) v[l.k] = l.val; });
  Object.keys(U).forEach(function(k){ v[k] = U[k]; });
  function g(k){ var x = v[k]; return (x === undefined || x === null || isNaN(x)) ? 0 : x; }
  v.gross = r1(g("rev") - g("cogs"));
  v.op = r1(v.gross - g("surtax") - g("sell_d") - g("sell_i") - g("adm_d") - g("adm_i") - g("rd") - g("fin") + g("oth_in"));
  v.ebt = r1(v.op + g("noe_in") - g("noe_ex"));
  v.tax = r1(0.25 * Math.max(v.ebt, 0));
  v.net = r1(v.ebt - v.tax);
  return v;
}
function card(lab, val, tone){
  return '<div class="card kpi"><div class="lab">' + lab + '</div><div class="val t-' + tone + '">' + f1(val) +
    '</div><div class="u">万元</div></div>';
}
function recalc(){
  var v = values();
  L.forEach(function(l){
    if (l.type === "input") return;
    var el = document.getElementById("pnl-" + l.k);
    if (el) el.textContent = f1(v[l.k]);
  });
  var net = document.getElementById("pnl-net");
  if (net) net.style.color = v.net < 0 ? "var(--bad)" : "var(--good)";
  document.getElementById("pnl-cards").innerHTML = '<div class="grid k3">' + card("利润总额", v.ebt, "blue") +
    card("所得税(25%)", v.tax, "warn") + card("净利润", v.net, v.net < 0 ? "bad" : "good") + '</div>';
}
function render(){
  var h = "";
  L.forEach(function(l){
    var cls = [];
    if (l.type === "calc") cls.push("calc");
    if (l.k === "ebt") cls.push("ebt");
    if (l.k === "net") cls.push("net");
    h += '<tr' + (cls.length ? ' class="' + cls.join(" ") + '"' : '') + '><td>' + l.label;
    if (l.type === "data") h += '<span class="tg d">数据</span>';
    if (l.type === "input") h += '<span class="tg i">填</span>';
    if (l.note) h += '<small class="nt">' + l.note + '</small>';
    h += '</td><td class="v">';
    if (l.type === "input") {
      var u = U[l.k] === undefined ? 0 : U[l.k];
      h += '<input class="is-input" type="number" step="0.1" data-k="' + l.k + '" value="' + u + '">';
    } else {
      h += '<span id="pnl-' + l.k + '">—</span>';
    }
    h += '</td></tr>';
  });
  var body = document.getElementById("pnl-body");
  body.innerHTML = h;
  body.querySelectorAll("input.is-input").forEach(function(inp){
    inp.addEventListener("input", function(){
      var x = parseFloat(inp.value);
      U[inp.getAttribute("data-k")] = isNaN(x) ? 0 : x;
      recalc();
    });
  });
  recalc();
}
document.querySelectorAll(".pnlbar .scn").forEach(function(b){
  b.addEventListener("click", function(){
    document.querySelectorAll(".pnlbar .scn").forEach(function(o){ o.classList.toggle("on", o === b); });
    RESET.forEach(function(k){ U[k] = 0; });
    var s = parseFloat(b.getAttribute("data-scn"));
    if (s === 6 || s === 10) U.adm_i = r1(values().rev * s / 100);
    render();
  });
});
render();
)JS";

}  // namespace

// Only data lines carry numbers; input lines start at 0 for the owner to overwrite, and calc lines
// have no value so the script's values() derives them.
Statement compute(RowSpan rows, const FieldMapping& res) {
    Statement s;
    double rev = 0, cost = 0;
    const sales::Columns col(res);
    const sales::Basis basis = sales::basis_of(rows, res);
    // basis.rows lists the sales rows to count. Revenue and cost are summed unrounded and
    // converted once at the end, so rounding applies only to the totals.
    for (std::size_t i : basis.rows) {
        const sales::RevCost rc = sales::rev_cost(rows[i], col);
        rev += rc.revenue;
        cost += rc.cost;
    }
    s.rev = wan1(rev);
    s.cogs = wan1(cost);
    // Gross is taken from the two already-rounded figures, so it equals the difference of the
    // numbers the page shows; rev 120.3 and cogs 95.1 give 25.2.
    s.gross = round1(s.rev - s.cogs);
    sum_cols(rows, res, s);
    // Gross margin in percent of revenue; zero revenue yields 0 instead of a division by zero.
    // Gross 30 on revenue 120 gives 25.
    const double gm = s.rev != 0 ? round1(s.gross / s.rev * 100) : 0.0;
    const std::string missing = "数据缺失，请填入";
    // Line order is the printed order. Keys must match the names values() reads in the script,
    // because a key it does not know is displayed but never enters a sum. Without a cost column
    // the cost line becomes an input at 0, and the gross line's note waits for the typed value
    // instead of showing a margin.
    s.lines = {
        {"rev", "一、营业收入", "data", s.rev, "逐笔销售金额合计"},
        basis.has_cost ? Line{"cogs", "减：营业成本", "data", s.cogs, "数量×成本单价合计"}
                       : Line{"cogs", "减：营业成本", "input", 0.0, "销售明细没有成本列，请填入"},
        {"gross", "\u3000毛利", "calc", std::nullopt,
         basis.has_cost ? "毛利率 " + one(gm) + "%" : std::string("填入营业成本后得出")},
        {"surtax", "减：税金及附加", "data", s.surtax, "城建/教育附加等（增值税为价外税不计入）"},
        {"sell_d", "减：销售费用—运费", "data", s.freight, "数据支持"},
        {"sell_i", "\u3000\u3000销售费用—工资/差旅/业务费", "input", 0.0, missing},
        {"adm_d", "减：管理费用—其他费用", "data", s.other, "数据支持"},
        {"adm_i", "\u3000\u3000管理费用—工资/租金/折旧/办公", "input", 0.0, missing},
        {"rd", "减：研发费用", "input", 0.0, missing},
        {"fin", "减：财务费用", "input", 0.0, "利息/手续费/汇兑损益"},
        {"oth_in", "加：其他收益/投资收益", "input", 0.0, "如有请填入"},
        {"op", "三、营业利润", "calc", std::nullopt, std::nullopt},
        {"noe_in", "加：营业外收入", "input", 0.0, std::nullopt},
        {"noe_ex", "减：营业外支出", "input", 0.0, std::nullopt},
        {"ebt", "四、利润总额", "calc", std::nullopt, std::nullopt},
        {"tax", "减：所得税费用（25%）", "calc", std::nullopt, "利润总额×25%，自动联动"},
        {"net", "五、净利润", "calc", std::nullopt, std::nullopt},
    };
    return s;
}

// k, label and type are always written, while val and note appear only when set. A line without
// val is left for values() to compute, and an input line without a typed value counts as 0 through
// g().
std::string lines_json(const std::vector<Line>& lines) {
    Json arr = Json::array();
    for (const Line& l : lines) {
        Json o = {{"k", l.k}, {"label", l.label}, {"type", l.type}};
        if (l.val) o["val"] = *l.val;
        if (l.note) o["note"] = *l.note;
        arr.push_back(std::move(o));
    }
    // Kept inside a <script>: "</" must not close it early.
    return text::replace_all(arr.dump(-1, ' ', false), "</", "<\\/");
}

// The static frame is emitted first, including an empty pnl-body tbody and an empty pnl-cards box,
// and the script goes last because its final render() fills those elements by id at load.
std::string body(const Statement& s, std::string_view company) {
    std::string out(STYLE);
    // company goes through ui::esc because it is placed inside the page's HTML.
    out += ui::title("利润表 · 会计准则口径", ui::esc(company) + " · 单位：万元 · 所得税率 25%");
    out += ui::note("<span class=\"pnlnote\"><span class=\"tg d\">数据支持</span>收入/成本/税金及附加/运费/其他费用 来自逐笔台账；"
                    "<span class=\"tg i\">可填</span>工资·租金·财务费用等期间费用数据缺失，请在黄色格填入，所得税与净利润按 25% 自动联动。</span>");
    // The handler parses data-scn. Every button zeroes the seven RESET inputs, and 6 or 10 then
    // set adm_i to that percent of revenue, rounded to one decimal: revenue 120.0 at 6 gives 7.2.
    // cogs is not in RESET, so a typed cost survives a click. The 0 button starts with class on to
    // match the all-zero inputs of the first render.
    out += "<div class=\"pnlbar\"><span>一键测算：</span>"
           "<button type=\"button\" class=\"scn on\" data-scn=\"0\">清空（0 期间费用）</button>"
           "<button type=\"button\" class=\"scn\" data-scn=\"6\">假设期间费用=营收 6%</button>"
           "<button type=\"button\" class=\"scn\" data-scn=\"10\">假设期间费用=营收 10%</button></div>";
    out += "<div class=\"pnlcols\"><div class=\"card\"><table class=\"is-table\"><thead><tr><th>项目</th><th>金额(万元)</th>"
           "</tr></thead><tbody id=\"pnl-body\"></tbody></table></div><div><div id=\"pnl-cards\"></div>"
           "<div class=\"card\">" +
           ui::title("说明") + ui::note("增值税（销−进）" + ui::fmt(s.vat) + "万 为价外税，不进利润表，仅供参考。") +
           ui::note("净利润仅取决于你填入的期间费用；未填时为「净利上限」。填入真实工资/租金/财务费用即得准确净利。") +
           "</div></div></div>";
    // The function scope keeps L, U and the helpers out of the page's globals. Each edit stores
    // its parsed number in U, with non-numbers becoming 0, and recalc() reruns values(): gross =
    // rev − cogs; op subtracts surtax and the six expense keys and adds oth_in; ebt adds noe_in
    // and subtracts noe_ex; tax is 25% of ebt only when positive; net = ebt − tax, each rounded to
    // one decimal. ebt 40.0 gives tax 10.0 and net 30.0, while ebt −5.0 gives tax 0 and net −5.0.
    out += "<script>(function(){\nvar L = " + lines_json(s.lines) + ";" + std::string(SCRIPT) + "})();</script>";
    return out;
}

// Both build and section recompute the statement from the rows. build frames the body as a
// standalone page.
std::string build(RowSpan rows, const FieldMapping& res, std::string_view company) {
    return ui::page("由「" + ui::esc(company) + "」利润表本地生成 · 会计口径", body(compute(rows, res), company));
}

// section returns the same body without a page frame, under the TAB title for a combined report.
Section section(RowSpan rows, const FieldMapping& res, std::string_view company) {
    return {std::string(TAB), body(compute(rows, res), company)};
}

}  // namespace hj::dash::pnl
