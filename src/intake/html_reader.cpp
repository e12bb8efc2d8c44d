#include "intake/html_reader.hpp"

namespace hj::intake {

SheetList read_html_tables(const std::filesystem::path&) { return {}; }
SheetList read_html_bytes(std::string_view) { return {}; }

}  // namespace hj::intake
