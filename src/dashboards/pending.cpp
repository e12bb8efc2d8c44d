// Generators that this build does not have yet. Each fails the way any failing generator
// does, so the router leaves its tab out and names it; a tab is never made up. A module
// that provides a generator removes its lines here.
#include "core/error.hpp"
#include "dashboards/generators.hpp"

namespace hj::dash {

namespace {
[[noreturn, maybe_unused]] void missing(const char* what) { throw Error(std::string("此版本尚未提供：") + what); }
}  // namespace

}  // namespace hj::dash
