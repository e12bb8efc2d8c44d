// The case file and the audit spec: where the shipped data files are found, loading a
// case, the once-per-process audit spec, and the control-testing sample sizes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/json.hpp"

namespace hj::workbench {

// The path of a shipped data file (resource folder first, else the program's folder).
std::filesystem::path res(const std::string& name);

// The case map: the given file, or the built-in demonstration case. Throws with a
// message naming the file when it cannot be read or parsed.
Json load_case(const std::optional<std::filesystem::path>& path = std::nullopt);

// audit_spec.json, read once per process (a failed read is retried on the next call).
const Json& load_spec();
// The spec's control_testing member, or an empty object.
Json control_testing_spec();
// Sample size for a control's execution frequency.
long long sample_size(const std::string& frequency, const Json* control_testing = nullptr);

}  // namespace hj::workbench
