// The frame both workbench views share: the document head with the style sheet (light
// and dark colour tokens), the header bar with the view switch and the three actions,
// the content column, and the page scripts (view switch, workpaper selection and
// search, table sorting, export through the page-side bridge object).
#pragma once

#include <string>
#include <string_view>

namespace hj::workbench {

// The complete page: client is escaped here, subtitle and inner are markup, mode is
// "flow" or "book" (which view tab is lit).
std::string shell(std::string_view client, std::string_view subtitle, std::string_view inner, std::string_view mode);

// The style sheet and the page script on their own, for pages that embed them.
const std::string& shell_css();
const std::string& shell_js();

}  // namespace hj::workbench
