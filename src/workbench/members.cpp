#include "workbench/members.hpp"

namespace hj::workbench {

const Json& member_or_null(const Json& obj, std::string_view key) {
    static const Json null_value;
    if (!obj.is_object()) return null_value;
    auto it = obj.find(key);
    return it == obj.end() ? null_value : *it;
}

}  // namespace hj::workbench
