// The home page: the case card, the two view cards, the data-source panel and the
// action buttons. A fixed page whose script asks the bridge for the case summary.
#pragma once

#include <string>

namespace hj::shell {

// The home page text, with the version filled in.
std::string home_html();

}  // namespace hj::shell
