// The page written when no dashboard tab could be made: what type the first sheet was
// recognised as (or the candidate types), and which of its columns were matched to
// which standard fields, with the field names users read.
#pragma once

#include <string>
#include <string_view>

#include "intake/adapters.hpp"

namespace hj::dash {

// The user-facing name of a schema field (金额, 客户 ...); the field's own name when it has none.
std::string field_display_name(std::string_view field);

// The standalone recognition page for one detection; `label` names the source (cut to 40 characters).
std::string recognition_page(const intake::Detection& detection, std::string_view label);

}  // namespace hj::dash
