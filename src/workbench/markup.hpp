// The small mark-up a case file may carry in phase tasks and gates. Case files travel
// between auditors, and the flow view that shows them holds the bridge, so their
// mark-up is cut down to plain formatting before it reaches a page.
#pragma once

#include <string>
#include <string_view>

namespace hj::workbench {

// The fragment with only the formatting elements b, strong, i, em, u, br, small, code
// and span, each with at most a `class` attribute (letters, digits, "-", "_" and
// blanks); every other element is dropped (script, style and similar with their
// content, the rest keeping their text), as are comments and every other attribute.
// Stray "<", ">" and "&" become text; elements are closed in order, so the fragment
// cannot open or close anything around it.
std::string sanitize_markup(std::string_view html);

}  // namespace hj::workbench
