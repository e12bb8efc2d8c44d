/*
 * Turns the reader's notes on rows it left out of a workbook into progress lines and one alert; a
 * file read whole yields neither.
 */
#include "dashboards/analysis/read_cuts.hpp"

#include "core/text.hpp"
#include "dashboards/analysis/names.hpp"
#include "dashboards/ui.hpp"

namespace hj::dash {

std::string read_cut_warning(const intake::Workbook& book, std::string_view file, const ProgressLog& log) {
    std::vector<std::string> lines = intake::cut_notes(book);
    if (lines.empty()) return {};
    std::vector<std::string> shown;
    for (const std::string& line : lines) {
        // The log gets the raw note, while only the alert text is HTML-escaped.
        log("（" + std::string(file) + "：" + line + "）");
        shown.push_back(esc_text(line));
    }
    return ui::alerts({{"bad", esc_text(file) + " 有数据没有读入",
                        text::join(shown, "；") + "。本报告的数字不含这些行。"}});
}

}  // namespace hj::dash
