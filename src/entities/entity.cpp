/*
 * Normalises raw counterparty names into three forms and groups records by them. canonical cleans
 * a name for display, entity_key builds on canonical so that spelling variants of one company
 * share a key, and is_entity rejects blanks and placeholder or total lines. NameCache computes all
 * three once per distinct text. link_tables runs every record's name through one cache and merges
 * records with equal keys into one entry per company.
 */
#include "entities/entity.hpp"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "core/text.hpp"

namespace hj::entities {

namespace {

// These brackets are multi-byte in UTF-8, so every bracket test here compares byte substrings
// rather than single chars.
constexpr std::string_view kWideOpen = "（";
constexpr std::string_view kWideClose = "）";

// Upper-casing needs the Unicode case tables, which only a UTF-8 C library locale
// carries; a private locale object leaves the process locale alone.
locale_t utf8_locale() {
    // Built once on the first call. If neither locale exists it stays null, and upper then copies
    // non-ASCII text unchanged.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

bool in_list(std::string_view s, const std::vector<std::string>& list) {
    for (const auto& w : list)
        if (s == w) return true;
    return false;
}

// Cuts a trailing full-width bracket pair whose text is not a region.
void cut_trailing_remark(std::string& s) {
    if (!s.ends_with(kWideClose)) return;
    // rfind finds the last opening bracket, which is the one paired with the final closing
    // bracket.
    std::size_t open = s.rfind(kWideOpen);
    if (open == std::string::npos) return;
    std::string_view inner(s.data() + open + kWideOpen.size(), s.size() - open - kWideOpen.size() - kWideClose.size());
    // A closing bracket inside the span means the brackets are nested or unbalanced, and the text
    // is left as it is.
    if (inner.find(kWideClose) != std::string_view::npos) return;
    // Example: 甲公司（注销） loses （注销）, while 甲公司（上海） keeps its bracket because 上海 is in REGION_SET.
    if (!detail::is_region(inner)) s.erase(open);
}

}  // namespace

const std::vector<std::string>& ORG_SUFFIX() {
    // Order matters because entity_key cuts the first suffix that matches. 有限公司 comes before
    // 集团有限公司, so 甲集团有限公司 loses 有限公司 in one pass and 集团 in the next.
    static const std::vector<std::string> v = {
        "股份有限公司", "有限责任公司", "有限合伙企业", "有限公司", "集团有限公司", "集团", "总公司", "分公司",
        "经营部",       "商贸行",       "贸易行",       "商行",     "研究院",       "研究所", "事务所", "合伙企业",
        "个体工商户",   "总厂",         "工厂",         "厂",       "中心",         "公司"};
    return v;
}

const std::vector<std::string>& REGION_HINT() {
    static const std::vector<std::string> v = {"省", "市", "区", "县", "州", "国"};
    return v;
}

const std::vector<std::string>& REGION_SET() {
    static const std::vector<std::string> v = {
        "北京", "上海", "天津", "重庆", "中国", "广东", "广州", "深圳", "佛山", "顺德",   "东莞", "珠海", "中山",
        "江苏", "苏州", "南京", "无锡", "常州", "南通", "张家港", "太仓", "昆山", "浙江", "杭州", "宁波", "温州",
        "嘉兴", "绍兴", "安徽", "合肥", "芜湖", "宣城", "山东", "青岛", "济南", "河北",   "河南", "湖北", "武汉",
        "湖南", "四川", "成都", "福建", "厦门", "江西", "辽宁", "大连", "陕西", "西安",   "香港", "台湾"};
    return v;
}

const std::vector<std::string>& NON_ENTITY() {
    static const std::vector<std::string> v = {"其他", "合计", "小计", "总计", "未知", "空白", "汇总", "以上", "其它"};
    return v;
}

namespace detail {

// 【 and 】 take three UTF-8 bytes each; i += 2 plus the loop's ++i skips all three. Example:
// 甲(北京)【注】 becomes 甲（北京）（注）.
std::string fullwidth_brackets(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '(') {
            out += kWideOpen;
        } else if (c == ')') {
            out += kWideClose;
        } else if (s.substr(i).starts_with("【")) {
            out += kWideOpen;
            i += 2;
        } else if (s.substr(i).starts_with("】")) {
            out += kWideClose;
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string strip_annotations(std::string_view s) {
    std::size_t cut = s.size();
    // find gives npos for an absent mark, which min ignores, so the cut falls at the earliest mark
    // present. Example: 甲公司 ★重点 gives 甲公司.
    for (std::string_view mark : {"★", "☆", "*"}) cut = std::min(cut, s.find(mark));
    return text::trim(s.substr(0, cut));
}

// Three tests in turn: the whole text is a known region, it ends with a region character, or it
// contains a known region anywhere. So 广东顺德 and 江门市 both count.
bool is_region(std::string_view inner) {
    std::string t = text::trim(inner);
    if (t.empty()) return false;
    if (in_list(t, REGION_SET())) return true;
    for (const auto& h : REGION_HINT())
        if (t.ends_with(h)) return true;
    for (const auto& r : REGION_SET())
        if (t.find(r) != std::string::npos) return true;
    return false;
}

std::string upper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    locale_t loc = utf8_locale();
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += (b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t from = i;
        char32_t cp = text::next_cp(s, i);
        if (!loc || (cp >= 0x3400 && cp <= 0x9FFF)) {  // CJK ideographs have no case
            out.append(s.substr(from, i - from));
            continue;
        }
        auto up = static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc));
        if (up == cp) out.append(s.substr(from, i - from));
        else text::append_utf8(out, up);
    }
    return out;
}

}  // namespace detail

bool is_entity(std::string_view name) {
    std::string t = text::trim(name);
    if (t.empty()) return false;
    // Brackets are made full-width first, so one replace removes both ASCII and full-width pairs
    // while the text inside them stays.
    std::string core = detail::fullwidth_brackets(t);
    core = text::replace_all(core, kWideOpen, "");
    core = text::replace_all(core, kWideClose, "");
    core = text::remove_space(core);  // ASCII brackets were already made full-width
    if (core.empty()) return false;
    // A core of at most ten code points is rejected if a placeholder appears anywhere in it, a
    // longer one only if it starts with one. Example: 甲乙合计 fails on containment, 其他应付款 on its
    // prefix.
    bool short_core = text::length(core) <= 10;
    for (const auto& w : NON_ENTITY()) {
        if (core.starts_with(w)) return false;
        if (short_core && core.find(w) != std::string::npos) return false;
    }
    return true;
}

bool is_entity(const Cell& name) { return !is_null(name) && is_entity(cell_text(name)); }

std::string canonical(std::string_view name) {
    return text::remove_space(detail::strip_annotations(detail::fullwidth_brackets(text::trim(name))));
}

std::string canonical(const Cell& name) { return canonical(cell_text(name)); }

// Example: 甲（备注）有限公司 loses 有限公司 and becomes 甲（备注）; the second remark cut then gives 甲. The first
// cut handles a remark after the suffix.
std::string entity_key(std::string_view name) {
    std::string s = canonical(name);
    cut_trailing_remark(s);
    for (bool cut = true; cut;) {
        cut = false;
        for (const auto& suf : ORG_SUFFIX())
            if (s.size() > suf.size() && s.ends_with(suf)) {
                s.resize(s.size() - suf.size());
                cut = true;
                break;
            }
    }
    cut_trailing_remark(s);
    return detail::upper(s);
}

std::string entity_key(const Cell& name) { return entity_key(cell_text(name)); }

const NameInfo& NameCache::get(std::string_view name) {
    // The transparent Hash and equal_to<> let a lookup hit without building a std::string. The
    // returned reference stays valid as the map grows, because unordered_map does not move its
    // elements.
    auto it = map_.find(name);
    if (it != map_.end()) return it->second;
    NameInfo info{canonical(name), entity_key(name), is_entity(name), 0};
    info.display_len = text::length(info.display);
    return map_.emplace(name, std::move(info)).first->second;
}

const NameInfo& NameCache::get(const Cell& name) {
    if (is_text(name)) return get(text_of(name));  // no copy for the common case
    std::string t = cell_text(name);
    return get(std::string_view(t));
}

// Records that are empty, placeholders or have an empty key are skipped. at maps each key to its
// position in index, so entries keep first-occurrence order. The display name switches only to a
// strictly longer one in code points, and each table adds only its first record.
EntityIndex link_tables(const NamedTables& tables) {
    EntityIndex index;
    std::unordered_map<std::string, std::size_t> at;
    NameCache names;
    for (const auto& [table, records] : tables)
        for (const auto& rec : records) {
            const Cell& name = rec.get("name");
            if (is_empty(name)) continue;
            const NameInfo& info = names.get(name);
            if (!info.entity || info.key.empty()) continue;
            auto [pos, fresh] = at.emplace(info.key, index.size());
            if (fresh) index.push_back(EntityEntry{info.key, info.display, {}, {}});
            EntityEntry& e = index[pos->second];
            if (info.display_len > text::length(e.display)) e.display = info.display;
            bool seen = false;
            for (const auto& t : e.tables) seen = seen || t == table;
            if (!seen) {
                e.in.emplace_back(table, rec);
                e.tables.push_back(table);
            }
        }
    return index;
}

}  // namespace hj::entities
