// Case files come from outside: any bytes must parse or fail with a message, and any
// parsed case must lay out as a package or fail with a message — never crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "workbench/case.hpp"
#include "workbench/package_export.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    hj::Json c;
    try {
        c = hj::workbench::parse_json_file_text(text, "fuzz.json");
    } catch (const std::exception&) {
        return 0;
    }
    try {
        (void)hj::workbench::package_sheets(c);
    } catch (const std::exception&) {
    }
    try {
        (void)hj::workbench::package_file_name(c);
    } catch (const std::exception&) {
    }
    const hj::Json* wps = hj::workbench::find_member(c, "workpapers");
    if (wps && wps->is_array())
        for (std::size_t i = 0; i < wps->size(); ++i) {
            (void)hj::workbench::item_where("底稿", (*wps)[i], i);
            const hj::Json* freq = hj::workbench::find_member((*wps)[i], "freq");
            const hj::Json* ct = hj::workbench::find_member(c, "control_testing");
            if (freq && freq->is_string() && ct) try {
                    (void)hj::workbench::sample_size(freq->get<std::string>(), ct);
                } catch (const std::exception&) {
                }
        }
    return 0;
}
