#include "workbench/views.hpp"

#include <stdexcept>

namespace hj::workbench {

std::string render_flow(const Json&, const Dataset*, const RegressionRows&) { throw std::runtime_error("render_flow: 未实现"); }
std::string render_book(const Json&, const Panels&) { throw std::runtime_error("render_book: 未实现"); }

}  // namespace hj::workbench
