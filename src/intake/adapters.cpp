#include "intake/adapters.hpp"

#include <stdexcept>

namespace hj::intake {

std::vector<Schema>& SCHEMAS() {
    static std::vector<Schema> table;
    return table;
}

Detection detect_type(const Rows&, std::string_view) { throw std::runtime_error("detect_type: 未实现"); }
bool is_total_row(const Row&) { return false; }
std::vector<Record> records(const Rows&, const FieldMapping&, bool) { throw std::runtime_error("records: 未实现"); }

}  // namespace hj::intake
