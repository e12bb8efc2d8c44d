#include "audit/parties.hpp"

#include <cstdio>

#include "core/text.hpp"

namespace hj::audit {

const char* party_label(std::string_view status) {
    if (status == "confirmed") return "关联方";
    if (status == "candidate") return "候选·待核实";
    return "第三方";
}

void keep_longer(std::string& current, const std::string& seen) {
    if (text::length(seen) > text::length(current)) current = seen;
}

std::string name_text(const Cell& v) { return cell_text(v); }

std::string quarter_label(const Date& d) { return std::to_string(d.year) + "Q" + std::to_string((d.month - 1) / 3 + 1); }

std::string iso_date(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

}  // namespace hj::audit
