#include "workbench/package_export.hpp"

#include <stdexcept>

namespace hj::workbench {

std::filesystem::path export_workpapers(const Json&, const std::filesystem::path&) { throw std::runtime_error("export_workpapers: 未实现"); }

}  // namespace hj::workbench
