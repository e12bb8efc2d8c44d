#include "workbench/case.hpp"

#include <stdexcept>

namespace hj::workbench {

std::filesystem::path res(const std::string& name) { return std::filesystem::path(HJ_SOURCE_DIR) / "resources" / name; }
Json load_case(const std::optional<std::filesystem::path>&) { throw std::runtime_error("load_case: 未实现"); }
const Json& load_spec() { throw std::runtime_error("load_spec: 未实现"); }
Json control_testing_spec() { return Json::object(); }
long long sample_size(const std::string&, const Json*) { return 25; }

}  // namespace hj::workbench
