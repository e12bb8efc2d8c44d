/*
 * Decides a JSON value's truth by kind: null, false, zero, empty text and empty arrays or objects
 * are false.
 */
#include "core/truth.hpp"

namespace hj {

bool truthy(const Json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    if (v.is_array() || v.is_object()) return !v.empty();
    return true;
}

}  // namespace hj
