// Reading client values at the point of use: a figure that cannot be read is absent,
// never guessed.
#pragma once

#include <optional>
#include <string>

#include "core/value.hpp"

namespace hj::audit {

std::optional<double> num(const Cell& v);
std::optional<Date> date(const Cell& v);
std::string norm_name(const Cell& v);

}  // namespace hj::audit
