// The truth value of a value read from a case or spec file, as a data file's author
// means it: false, null, 0, the empty text and an empty list or map are false.
#pragma once

#include "core/json.hpp"

namespace hj {

bool truthy(const Json& v);

}  // namespace hj
