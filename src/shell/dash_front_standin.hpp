// Stand-in for the dashboard start page until the real one is merged; same declaration,
// least behaviour.
#pragma once

#include <string>

namespace hj::dash::front {

std::string start_page_html();

}  // namespace hj::dash::front
