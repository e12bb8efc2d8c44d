// The one JSON type of the system. Member order matters (case files, the baseline,
// panels and the metrics map keep the order they were written in), so it is ordered.
#pragma once

#include <nlohmann/json.hpp>

namespace hj {
using Json = nlohmann::ordered_json;
}
