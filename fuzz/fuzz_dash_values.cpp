// Client text through the dashboards' lenient readers and the components that take it:
// any bytes must give a number, a month or nothing, and mark-up with the text escaped.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dashboards/ui.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ui = hj::dash::ui;
    std::string s(reinterpret_cast<const char*>(data), size);
    hj::Cell c{s};
    double v = ui::num(c);
    (void)ui::month(c);
    (void)ui::fmt(c);
    (void)ui::fmt0(v);
    (void)ui::wan(v);
    (void)ui::month(hj::Cell{v});
    std::string r = ui::rank({{s, v, "#2e5496"}, {"x", -v, "#cc2b2b"}});
    std::string d = ui::donut({{v, "#2e5496", s}, {1, "#2f8f4e", s}});
    std::string m = ui::combo({{s, v, v / 7}});
    // The label goes in escaped, as the tooltip and as the text.
    if (r.find("title=\"" + ui::esc(s) + "\">" + ui::esc(s) + "</span>") == std::string::npos) __builtin_trap();
    (void)d;
    (void)m;
    return 0;
}
