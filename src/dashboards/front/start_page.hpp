// The dashboards' start page: import the books (the open dialog), the pre-check of every
// chosen file, starting the analysis and following its progress, and the last analyses
// of this machine as cards that reopen their report. One self-contained page in the
// reports' look; everything it shows comes from the dashboard bridge (window.hjBridge).
#pragma once

#include <string>

namespace hj::dash::front {

// The whole page.
std::string start_page_html();

}  // namespace hj::dash::front
