/*
 * Sorts trading counterparties into confirmed related parties, candidates and third parties, and
 * renders them as HTML tables. PartyResolver is built from the case's related_parties JSON. Each
 * confirmed entry's name and aliases give exact entity keys, and every entry's name gives a brand
 * (the key without a leading region word) for prefix matching. txns_from_invoices turns purchase
 * and sale records into transactions. build_a01 sums them per entity key, classifies each through
 * the resolver and adds a timing test against confirmed parties. a01_html formats the three lists
 * with their shares of the total amount.
 */
#include "entities/party.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/format.hpp"
#include "core/text.hpp"
#include "core/truth.hpp"
#include "workbench/components.hpp"

namespace hj::entities {

namespace {

using workbench::note;
using workbench::table;

// The region words, longest first (a longer word must win over its own prefix).
const std::vector<std::string>& regions_longest_first() {
    // stable_sort keeps REGION_SET order among words of equal length.
    static const std::vector<std::string> v = [] {
        std::vector<std::string> r = REGION_SET();
        std::stable_sort(r.begin(), r.end(),
                         [](const auto& a, const auto& b) { return text::length(a) > text::length(b); });
        return r;
    }();
    return v;
}

std::string brand_of_key(const std::string& key) {
    // Strips one leading region word, but only if text remains after it. Example: the key 深圳甲乙科技
    // yields the brand 甲乙科技, while a key that is just 深圳 stays as it is.
    for (const auto& r : regions_longest_first())
        if (key.size() > r.size() && key.starts_with(r)) return key.substr(r.size());
    return key;
}

// A case member read as text: text as is, a number in its JSON form, anything else empty.
std::string json_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return v.dump();
    return "";
}

std::string ymd(const std::optional<Date>& d) {
    if (!d) return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d->year, d->month, d->day);
    return buf;
}

void sort_by_amount(std::vector<A01Record>& v) {
    // Sorts by amount, largest first. The sort is stable, so equal amounts keep first-occurrence
    // order.
    std::stable_sort(v.begin(), v.end(), [](const A01Record& a, const A01Record& b) { return a.amt > b.amt; });
}

double total_amt(const std::vector<A01Record>& v) {
    double t = 0;
    for (const auto& r : v) t += r.amt;
    return t;
}

const char* kSubHead = "<div style=\"font-weight:700;font-size:13px;margin:16px 0 6px\">";

// Writes at most limit rows. The share column divides by total, which a01_html keeps nonzero. The
// reason column shows why and falls back to the matched entry's name.
std::string a01_table(const std::vector<A01Record>& recs, std::size_t limit, double total, std::string_view cls,
                      std::string_view verdict, bool with_reason) {
    std::vector<workbench::Col> cols = {
        {"对手方（工商口径归一）"}, {"交易额", "num"}, {"占比", "num"}, {"行数", "num"}, {"方向"}, {"首次交易"}, {"判定"}};
    if (with_reason) cols.emplace_back("依据");
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < recs.size() && i < limit; ++i) {
        const auto& r = recs[i];
        std::vector<std::string> row = {esc(r.name),         fmt(r.amt), pct(r.amt / total), std::to_string(r.lines),
                                        text::join(r.sides, "/"), ymd(r.first), gb(cls, verdict)};
        if (with_reason) row.push_back(esc(r.why.empty() ? r.hit : r.why));
        rows.push_back(std::move(row));
    }
    return table(cols, rows);
}

}  // namespace

std::string gb(std::string_view cls, std::string_view text) {
    return "<span class=\"gb " + std::string(cls) + "\">" + std::string(text) + "</span>";
}

std::string brand(std::string_view name) { return brand_of_key(entity_key(name)); }

PartyResolver::PartyResolver(const Json& related_parties) {
    auto rows = std::make_shared<std::vector<Json>>();
    // Entries that are not objects, or whose name reads as empty text, are dropped first, so the
    // index i below counts only the kept entries.
    if (related_parties.is_array())
        for (const auto& e : related_parties)
            if (e.is_object() && !json_text(e.value("name", Json())).empty()) rows->push_back(e);
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const Json& e = (*rows)[i];
        std::string name = json_text(e["name"]);
        // An entry with no confirmed member counts as confirmed.
        bool confirmed = !e.contains("confirmed") || truthy(e["confirmed"]);
        if (confirmed) {
            std::vector<std::string> names = {name};
            const Json& aliases = e.value("aliases", Json());
            if (aliases.is_string()) names.push_back(aliases.get<std::string>());
            else if (aliases.is_array())
                for (const auto& a : aliases) names.push_back(json_text(a));
            // When two entries produce the same key, the later entry's index overwrites the
            // earlier one.
            for (const auto& n : names) {
                std::string k = entity_key(n);
                // An empty key would match every name that cleans to nothing.
                if (!k.empty()) confirmed_keys_[k] = i;
            }
        }
        // Every kept entry supplies a brand as code points, confirmed or not, so unconfirmed
        // entries can still yield candidates.
        brands_.emplace_back(text::to_u32(brand(name)), i);
    }
    // The vector is filled before it is stored and is not changed afterwards, so the entry
    // pointers handed out in Classification keep pointing at the same rows.
    rows_ = std::move(rows);
}

// Blank or placeholder names are third parties, and an exact key match is confirmed. Otherwise the
// brand is compared with each stored brand by their common leading code points. Only a prefix of
// at least BRAND_PREFIX_MIN counts, and the strict > keeps the earliest entry on a tie. Example:
// 甲乙丙 against 甲乙丁 shares 2 code points.
Classification PartyResolver::compute(const std::string& name) const {
    const NameInfo& info = names_.get(name);
    if (text::trim(name).empty() || !info.entity) return {"third", nullptr, ""};
    auto it = confirmed_keys_.find(info.key);
    if (it != confirmed_keys_.end()) return {"confirmed", &(*rows_)[it->second], "工商全称/别名精确匹配"};
    std::u32string b = text::to_u32(brand_of_key(info.key));
    std::size_t best = 0;
    const std::pair<std::u32string, std::size_t>* kept = nullptr;
    for (const auto& pr : brands_) {
        const std::u32string& r = pr.first;
        if (r.empty() || b.empty()) continue;
        std::size_t n = 0;
        while (n < r.size() && n < b.size() && r[n] == b[n]) ++n;
        if (n >= BRAND_PREFIX_MIN && n > best) {
            best = n;
            kept = &pr;
        }
    }
    if (!kept) return {"third", nullptr, ""};
    std::string why = "字号前缀「" + text::from_u32(b.substr(0, best)) + "」与「" + text::from_u32(kept->first) +
                      "」相同（" + std::to_string(best) + " 字）";
    return {"candidate", &(*rows_)[kept->second], why};
}

// Results are memoised per exact name string. The returned references stay valid because map
// elements do not move.
const Classification& PartyResolver::classify(const std::string& name) const {
    auto it = memo_.find(name);
    if (it != memo_.end()) return it->second;
    return memo_.emplace(name, compute(name)).first->second;
}

const Classification& PartyResolver::classify(const Cell& name) const { return classify(cell_text(name)); }

bool PartyResolver::is_related(const std::string& name) const { return classify(name).status == "confirmed"; }

std::string PartyResolver::display(const std::string& name) const { return names_.get(name).display; }

// Purchases take the seller as the counterparty and sales take the buyer. The product is cut to a
// head of 12 by text::head, and an amount num cannot read counts as 0.
std::vector<Transaction> txns_from_invoices(const std::vector<const Record*>& purchases,
                                            const std::vector<const Record*>& sales, const NumReader& num,
                                            const DateReader& date) {
    std::vector<Transaction> out;
    out.reserve(purchases.size() + sales.size());
    auto add = [&](const Record& r, const char* who, const char* side) {
        out.push_back(Transaction{r.get(who), date(r.get("date")), text::head(cell_text(r.get("product")), 12),
                                  num(r.get("amount")).value_or(0.0), side});
    };
    for (const Record* r : purchases) add(*r, "seller", "采购");
    for (const Record* r : sales) add(*r, "buyer", "销售");
    return out;
}

// Aggregation works as in link_tables: one record per entity key, in first-occurrence order, with
// the display name replaced only by a strictly longer one.
A01Lists build_a01(const PartyResolver& resolver, const std::vector<Transaction>& txns) {
    std::vector<A01Record> agg;
    std::vector<std::size_t> name_len;  // code points of each record's name
    std::unordered_map<std::string, std::size_t> at;
    NameCache names;
    for (const auto& t : txns) {
        const NameInfo& info = names.get(t.name);
        if (!info.entity || info.key.empty()) continue;
        auto [pos, fresh] = at.emplace(info.key, agg.size());
        if (fresh) {
            A01Record r;
            r.key = info.key;
            r.name = info.display;
            agg.push_back(std::move(r));
            name_len.push_back(info.display_len);
        }
        A01Record& r = agg[pos->second];
        r.amt += t.amt;
        ++r.lines;
        // first keeps the earliest dated trade; undated transactions leave it unchanged.
        if (t.date && (!r.first || *t.date < *r.first)) r.first = t.date;
        if (!t.cat.empty() && std::find(r.cats.begin(), r.cats.end(), t.cat) == r.cats.end()) r.cats.push_back(t.cat);
        if (!t.side.empty() && std::find(r.sides.begin(), r.sides.end(), t.side) == r.sides.end())
            r.sides.push_back(t.side);
        if (info.display_len > name_len[pos->second]) {
            r.name = info.display;
            name_len[pos->second] = info.display_len;
        }
    }
    A01Lists out;
    for (auto& r : agg) {
        // Sorting lets the category lists be compared with == in the timing test below.
        std::sort(r.cats.begin(), r.cats.end());
        std::sort(r.sides.begin(), r.sides.end());
        // Classification uses the chosen display name, so all raw spellings of one key share one
        // result.
        const Classification& c = resolver.classify(r.name);
        r.hit = c.entry ? json_text((*c.entry)["name"]) : "";
        r.why = c.why;
        if (c.status == "confirmed") out.confirmed.push_back(std::move(r));
        else if (c.status == "candidate") out.candidates.push_back(std::move(r));
        else out.others.push_back(std::move(r));
    }
    // Timing signal: first trade within 7 days of a confirmed party's, same categories.
    std::vector<A01Record> rest;
    // Only third parties with a first date and categories are tested. They are checked against
    // confirmed parties in their not-yet-sorted order, and the first one within seven days with an
    // identical category list wins. Example: trades five days apart in the same categories make a
    // candidate with gap 5.
    for (auto& o : out.others) {
        const A01Record* match = nullptr;
        long long gap = 0;
        if (o.first && !o.cats.empty())
            for (const auto& c : out.confirmed) {
                if (!c.first) continue;
                long long d = std::llabs(days_from_civil(*o.first) - days_from_civil(*c.first));
                if (d <= 7 && c.cats == o.cats) {
                    match = &c;
                    gap = d;
                    break;
                }
            }
        if (match) {
            o.why = "首次交易与「" + match->name + "」相隔 " + std::to_string(gap) + " 天且品类一致";
            out.candidates.push_back(std::move(o));
        } else {
            rest.push_back(std::move(o));
        }
    }
    out.others = std::move(rest);
    // The lists are sorted last, so timing candidates and brand candidates are mixed together by
    // amount.
    sort_by_amount(out.confirmed);
    sort_by_amount(out.candidates);
    sort_by_amount(out.others);
    return out;
}

std::string a01_html(const A01Lists& lists) {
    double conf_amt = total_amt(lists.confirmed);
    double cand_amt = total_amt(lists.candidates);
    double total = conf_amt + cand_amt + total_amt(lists.others);
    // With no amounts every share would divide by zero; setting total to 1 makes each share show
    // as 0.
    if (total == 0) total = 1;
    // The confirmed and candidate tables show at most 40 rows and the others 20. All shares use
    // the grand total of the three lists.
    std::string h = a01_table(lists.confirmed, 40, total, "g-todo", "已确认关联方", true);
    h += note("<b>已确认 " + std::to_string(lists.confirmed.size()) + " 家</b>，凭案卷登记的工商全称或别名精确匹配。合计 " +
              fmt(conf_amt) + "。");
    if (!lists.candidates.empty()) {
        h += std::string(kSubHead) + "待核实候选</div>";
        h += a01_table(lists.candidates, 40, total, "g-dir", "候选·待核实", true);
        h += note("<b class=\"bad\">" + std::to_string(lists.candidates.size()) + " 家候选，合计 " + fmt(cand_amt) +
                  "（占交易总额 " + pct(cand_amt / total) +
                  "）未计入关联方占比。</b><br>软件只能标出\"字号相同\"或\"首次交易时间与品类一致\"这两类弱信号，"
                  "<b>认定关联方必须调取工商档案（L3 证据）</b>。逐户确认后，把工商全称写进案卷的 "
                  "<code>related_parties</code>，重跑即可自动并入占比。<br><b>宁可把关联方占比算低，也不能算高</b>"
                  "——算低了人会去查，算高了没人会怀疑。");
    } else {
        h += note("未发现候选。注意这只说明\"名称与时间两条弱信号没命中\"，不等于关联方清单完整。");
    }
    h += std::string(kSubHead) + "其余大额对手方（按金额前 20）</div>";
    h += a01_table(lists.others, 20, total, "g-ok", "第三方", false);
    h += note("<b>本底稿算不出来的两条信号</b>（如实标注，不假装能算）：① 共同股东 / 法定代表人 / 董监高兼任；② "
              "共同联系电话、邮箱、注册地址。两者都必须外部数据源（工商公示、企查查）。本底稿的产出是"
              "<b>一份待核实名单</b>，不是关联方清单本身。");
    return h;
}

}  // namespace hj::entities
