// The pre-check's look into a file before reading it: encryption markers in a zip or
// compound file, the workbook part behind a package's relationships, the BIFF records
// before the sheet list. Seeded with the .xlsx and .xls fixtures.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dashboards/analysis/workbook_check.hpp"
#include "intake/encryption.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    hj::intake::is_encrypted_bytes(bytes);
    hj::dash::unreadable_reason_bytes(bytes, ".xlsx");
    return 0;
}
