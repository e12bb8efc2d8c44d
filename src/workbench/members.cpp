/*
 * Returns find_member's result, or a shared static null value, so callers get a reference either
 * way.
 */
#include "workbench/members.hpp"

#include "workbench/case.hpp"

namespace hj::workbench {

const Json& member_or_null(const Json& obj, std::string_view key) {
    static const Json null_value;
    const Json* v = find_member(obj, key);
    return v ? *v : null_value;
}

}  // namespace hj::workbench
