#include "audit/values.hpp"

#include "core/text.hpp"

namespace hj::audit {

// Placeholder bodies; the real readers replace them.
std::optional<double> num(const Cell& v) {
    if (is_int(v)) return static_cast<double>(std::get<std::int64_t>(v));
    if (is_float(v)) return std::get<double>(v);
    return std::nullopt;
}
std::optional<Date> date(const Cell& v) {
    if (const auto* dt = std::get_if<DateTime>(&v)) return dt->date;
    if (const auto* d = std::get_if<Date>(&v)) return *d;
    return std::nullopt;
}
std::string norm_name(const Cell& v) { return text::remove_space(cell_text(v)); }

}  // namespace hj::audit
