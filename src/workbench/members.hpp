// Reading members of case records without undefined behaviour: operator[] on a const
// map with an absent key is undefined, so the views read through this.
#pragma once

#include <string_view>

#include "core/json.hpp"

namespace hj::workbench {

// The member `key` of `obj`; a null value when obj is not a map or lacks the member.
const Json& member_or_null(const Json& obj, std::string_view key);

}  // namespace hj::workbench
