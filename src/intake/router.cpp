#include "intake/router.hpp"

namespace hj::intake {

SheetList read_all_sheets(const std::filesystem::path&) { return {}; }
std::string sniff(const std::filesystem::path&) { return "unknown"; }

}  // namespace hj::intake
