/*
 * Defines the pipeline entry points with bodies that do no work. ingest throws,
 * apply_column_aliases adds nothing, compute returns no panels and an empty metrics object, and
 * verify returns no rows.
 */
#include "audit/pipeline.hpp"

#include <stdexcept>

namespace hj::audit {

// Placeholder bodies; the real pipeline replaces them.
Dataset ingest(const std::vector<std::filesystem::path>&, const LogFn&, const Json*) { throw std::runtime_error("ingest: 未实现"); }
int apply_column_aliases(const Json&) { return 0; }
std::pair<Panels, Metrics> compute(const Dataset&, const Json&) { return {Panels{}, Metrics::object()}; }
RegressionRows verify(const Metrics&, const Json&) { return {}; }

}  // namespace hj::audit
