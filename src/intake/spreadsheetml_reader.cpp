#include "intake/spreadsheetml_reader.hpp"

namespace hj::intake {

SheetList read_spreadsheetml(const std::filesystem::path&) { return {}; }
SheetList read_spreadsheetml_bytes(std::string_view) { return {}; }

}  // namespace hj::intake
