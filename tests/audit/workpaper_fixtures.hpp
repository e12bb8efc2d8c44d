// Small builders for workpaper tests: records from field lists, a stand-in party
// lookup, and a reader for the body cells of a panel's table.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audit/parties.hpp"
#include "core/dataset.hpp"
#include "core/text.hpp"

namespace hj::testing {

inline Record rec(std::initializer_list<std::pair<const char*, Cell>> fields) {
    Record r;
    for (const auto& [k, v] : fields) r.set(k, v);
    return r;
}

inline Cell txt(const char* s) { return Cell{std::string(s)}; }
inline Cell day(int y, int m, int d) { return Cell{Date{y, m, d}}; }
inline Cell amount(double v) { return Cell{v}; }

// Lines pointing into a table; the table must outlive them (a temporary table lives to
// the end of the call it is written in).
inline audit::Lines ptrs(const Table& t) {
    audit::Lines out;
    for (const auto& r : t) out.push_back(&r);
    return out;
}

// A purchase line of a supplier: amount, a date in the month, a product text.
inline Record purchase(const std::string& seller, double amt, int y, int m, const char* product = "钢材") {
    return rec({{"seller", Cell{seller}}, {"amount", amount(amt)}, {"date", day(y, m, 15)}, {"product", txt(product)}});
}

// The case members the sampling seed reads.
inline const Json& seed_case() {
    static const Json c = {{"client", "甲公司"}, {"period", "2023"}};
    return c;
}

// Key: the name without white space, with a trailing "(简称)" ignored so that two
// written forms can share a key; display: the name without white space; status from
// the map (third when absent).
inline audit::PartyLookup lookup(std::map<std::string, std::string> status = {}) {
    audit::PartyLookup p;
    p.key = [](const std::string& n) {
        std::string k = text::remove_space(n);
        auto at = k.find("(简称)");
        return at == std::string::npos ? k : k.substr(0, at);
    };
    p.display = [](const std::string& n) { return text::remove_space(n); };
    p.status = [status](const std::string& n) {
        auto it = status.find(n);
        return it == status.end() ? std::string("third") : it->second;
    };
    return p;
}

// The body rows of every table in a fragment: the inner markup of each <td>.
inline std::vector<std::vector<std::string>> body_rows(const std::string& html) {
    std::vector<std::vector<std::string>> rows;
    std::size_t at = html.find("<tbody>");
    while (at != std::string::npos) {
        std::size_t end = html.find("</tbody>", at);
        std::size_t tr = html.find("<tr", at);
        while (tr != std::string::npos && tr < end) {
            std::size_t tr_end = html.find("</tr>", tr);
            std::vector<std::string> cells;
            std::size_t td = html.find("<td", tr);
            while (td != std::string::npos && td < tr_end) {
                std::size_t open_end = html.find('>', td) + 1;
                std::size_t close = html.find("</td>", open_end);
                cells.push_back(html.substr(open_end, close - open_end));
                td = html.find("<td", close);
            }
            rows.push_back(cells);
            tr = html.find("<tr", tr_end);
        }
        at = html.find("<tbody>", end);
    }
    return rows;
}

// Reports the first mismatching row and column of a table.
inline std::string table_diff(const std::vector<std::vector<std::string>>& got,
                              const std::vector<std::vector<std::string>>& want) {
    for (std::size_t r = 0; r < std::max(got.size(), want.size()); ++r) {
        if (r >= got.size()) return "missing row " + std::to_string(r);
        if (r >= want.size()) return "extra row " + std::to_string(r);
        for (std::size_t c = 0; c < std::max(got[r].size(), want[r].size()); ++c) {
            std::string g = c < got[r].size() ? got[r][c] : "<none>";
            std::string w = c < want[r].size() ? want[r][c] : "<none>";
            if (g != w) return "row " + std::to_string(r) + " col " + std::to_string(c) + ": got [" + g + "] want [" + w + "]";
        }
    }
    return "";
}

}  // namespace hj::testing
